/*
 * Checks the G-code files that Generate writes, byte for byte, against expected lines ending in CR
 * LF. The expected text is assembled from shared pieces: kHeader, the optional homing and outline
 * blocks, one raster block per scan line, and kTrailer. The raster scan reads picture positions 1
 * through Width and 1 through Height, so anything past the picture's edge reads as white. Further
 * tests cover thresholds, offsets kept as typed text, 32-bit wrapping, locale independence,
 * progress and finished callbacks, and file errors. ReferenceRaster restates the scan rule one
 * position at a time, and random pictures are checked against it.
 */
#include "raster/gcode_generator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "io/number_text.h"
#include "support/failing_file_calls.h"
#include "support/temp_folder.h"
#include "support/worked_example.h"
#include "io/text_file.h"

namespace leiterbahn {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TFailingFileCalls;
using testing_support::TFileCall;
using testing_support::TTempFolder;

// Joins the lines as the file writes them, each ending in CR LF.
std::string Lines(const std::vector<std::string>& lines) { return testing_support::CrLfLines(lines); }

// A picture from rows of '#' (black) and '.' (white).
TBitmap24 Picture(const std::vector<std::string>& rows) {
  // The width comes from the first row, and an empty list gives a 0 x 0 picture.
  TBitmap24 picture(rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].size()),
                    static_cast<std::int32_t>(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      picture.SetPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                       rows[y][x] == '#' ? TPixel::Black() : TPixel::White());
  return picture;
}

// The job of the worked example: 3 x 2 pixels at 0.5 mm, all blocks, M3/M5.
TGCodeJob ExampleJob(const std::string& outputFileName) { return testing_support::WorkedExampleJob(outputFileName); }

// Start of every file for the example offsets X10 Y20, ending in a blank line after the move to
// the offset.
const std::vector<std::string> kHeader = {
    "M17  ;Schrittmotoren ein", "G21  ;Alle Werte in mm", "G90  ;absolute Positionierung verwenden",
    "M201 X500",                "M204 S500",              "G01 X10 Y20",
    ""};
// Tool off, a move back to the offset, then motors off.
const std::vector<std::string> kTrailer = {"M5", "G01 X10 Y20", "M18 ;Schrittmotoren aus"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Runs with no progress or finished callback and returns the bytes that reached the output file.
std::string GenerateAndRead(const TGCodeJob& job) {
  Generate(job, nullptr, nullptr);
  return ReadFileBytes(job.OutputFileName);
}

class GenerateTest : public testing::Test {
 protected:
  TTempFolder folder_;
  std::string path_ = folder_.File("out.gcode");
};

// The outline lies 2 mm outside the scanned area: 10 - 2 = 8, 10 + 3 × 0.5 + 2 = 13.50 and 20 + 2
// × 0.5 + 2 = 23.00. In the first line, positions 1 and 2 are copper and position 3 is outside and
// white, so one copper run ends at X 10 + 3 × 0.5 = 11.50. Row 2 lies outside the picture and is
// all free.
TEST_F(GenerateTest, WritesTheWorkedExampleWithAllBlocks) {
  EXPECT_EQ(GenerateAndRead(ExampleJob(path_)), Lines(Join({kHeader,
                                                {"M5", "G28", "G01 Z5 F600", ""},
                                                {"G01 X8 Y18 F3000", "M3", "G01 X13.50 Y18 F3000",
                                                 "G01 X13.50 Y23.00 F3000", "G01 X8 Y23.00 F3000",
                                                 "G01 X8 Y18 F3000", "M5", "G4 P5000  ; 5 Sekunden Pause", ""},
                                                {"M3", "G01 X11.50 F3000", "", "M5 ;Ruecklauf",
                                                 "G00 X10 F6000 ;Ruecklauf", "G00 Y20.50 F6000 ;Ruecklauf", ""},
                                                {"M5", "G01 X11.50 F3000", "", "M5 ;Ruecklauf",
                                                 "G00 X10 F6000 ;Ruecklauf", "G00 Y21.00 F6000 ;Ruecklauf", ""},
                                                kTrailer})));
}

TEST_F(GenerateTest, WritesTheWorkedExampleInZModeWithoutBlocks) {
  TGCodeJob job = ExampleJob(path_);
  // In Z feed mode the tool commands become Z moves: G01 Z0.05 where laser mode writes M3, and G01
  // Z0 where it writes M5 and on the return.
  job.ToolMode = kToolModeZFeed;
  job.Outline = job.PauseAfterOutline = job.Homing = false;
  EXPECT_EQ(GenerateAndRead(job), Lines(Join({kHeader,
                                  {"G01 Z0.05 F3000", "G01 X11.50 F3000", "", "G01 Z0 F6000 ;Ruecklauf",
                                   "G00 X10 F6000 ;Ruecklauf", "G00 Y20.50 F6000 ;Ruecklauf", ""},
                                  {"G01 Z0 F3000", "G01 X11.50 F3000", "", "G01 Z0 F6000 ;Ruecklauf",
                                   "G00 X10 F6000 ;Ruecklauf", "G00 Y21.00 F6000 ;Ruecklauf", ""},
                                  kTrailer})));
}

TEST_F(GenerateTest, WithoutAToolModeTheCommandLinesAreEmpty) {
  TGCodeJob job = ExampleJob(path_);
  job.ToolMode = kToolModeNone;
  job.Outline = job.Homing = false;
  // Without a tool mode every command is empty, which leaves blank lines and a bare " ;Ruecklauf".
  EXPECT_EQ(GenerateAndRead(job), Lines(Join({kHeader,
                                  {"", "G01 X11.50 F3000", "", " ;Ruecklauf", "G00 X10 F6000 ;Ruecklauf",
                                   "G00 Y20.50 F6000 ;Ruecklauf", ""},
                                  {"", "G01 X11.50 F3000", "", " ;Ruecklauf", "G00 X10 F6000 ;Ruecklauf",
                                   "G00 Y21.00 F6000 ;Ruecklauf", ""},
                                  kTrailer})));
}

// End of each scan line: tool off, a rapid move back to the X offset, then a rapid step to Y = 20
// + y × 0.5.
std::vector<std::string> LineEnd(const std::string& y) {
  return {"", "M5 ;Ruecklauf", "G00 X10 F6000 ;Ruecklauf", "G00 Y" + y + " F6000 ;Ruecklauf", ""};
}

TEST_F(GenerateTest, ReadsPicturePositionsFromOneAndOutsideAsWhite) {
  TGCodeJob job = ExampleJob(path_);
  job.Outline = job.Homing = false;
  job.Picture = Picture({"....", "#..#", ".##.", "...."});
  job.Width = job.Height = 4;
  // Column 0 and row 0 are never read; column 4 and row 4 are outside.
  EXPECT_EQ(GenerateAndRead(job), Lines(Join({kHeader,
                                  {"M5", "G01 X11.50 F3000", "M3", "G01 X12.00 F3000"},
                                  LineEnd("20.50"),
                                  {"M5", "G01 X10.50 F3000", "M3", "G01 X11.50 F3000", "M5", "G01 X12.00 F3000"},
                                  LineEnd("21.00"),
                                  {"M5", "G01 X12.00 F3000"},
                                  LineEnd("21.50"),
                                  {"M5", "G01 X12.00 F3000"},
                                  LineEnd("22.00"),
                                  kTrailer})));
}

TEST_F(GenerateTest, WidthOneWritesNothingInTheFirstLine) {
  TGCodeJob job = ExampleJob(path_);
  job.Outline = job.Homing = false;
  // The first position of the whole scan writes nothing. With width one it is also that line's
  // end, so the first line, line end included, is missing, and output starts with y = 2 at Y
  // 21.00.
  job.Picture = Picture({"#", "#", "#"});
  job.Width = 1;
  job.Height = 3;
  // Column 1 lies outside a picture one pixel wide, so every line is free.
  EXPECT_EQ(GenerateAndRead(job), Lines(Join({kHeader, {"M5", "G01 X10.50 F3000"}, LineEnd("21.00"),
                                  {"M5", "G01 X10.50 F3000"}, LineEnd("21.50"), kTrailer})));
}

TEST_F(GenerateTest, HeightOneScansTheRowOutsideThePicture) {
  TGCodeJob job = ExampleJob(path_);
  job.Outline = job.Homing = false;
  // Row 1 lies outside a one-row picture, so the only line is free from start to end.
  job.Picture = Picture({"###"});
  job.Height = 1;
  EXPECT_EQ(GenerateAndRead(job), Lines(Join({kHeader, {"M5", "G01 X11.50 F3000"}, LineEnd("20.50"), kTrailer})));
}

TEST_F(GenerateTest, AnEmptyPictureWritesNoRasterBlock) {
  TGCodeJob job = ExampleJob(path_);
  job.Picture = TBitmap24();
  job.Width = job.Height = 0;
  job.Homing = false;
  job.PauseAfterOutline = false;
  // With no size, the outline closes at 10 + 0 + 2 = 12.00 and 20 + 0 + 2 = 22.00, and no scan
  // line is written.
  EXPECT_EQ(GenerateAndRead(job), Lines(Join({kHeader,
                                  {"G01 X8 Y18 F3000", "M3", "G01 X12.00 Y18 F3000", "G01 X12.00 Y22.00 F3000",
                                   "G01 X8 Y22.00 F3000", "G01 X8 Y18 F3000", "M5", ""},
                                  kTrailer})));
}

TEST_F(GenerateTest, NegativeSizesScanNothing) {
  TGCodeJob job = ExampleJob(path_);
  job.Outline = job.Homing = false;
  job.Width = -3;
  job.Height = -2;
  // Loops from 1 up to a negative size never run, so only the header and trailer remain.
  EXPECT_EQ(GenerateAndRead(job), Lines(Join({kHeader, kTrailer})));
}

TEST_F(GenerateTest, ThresholdDecidesEveryPosition) {
  TGCodeJob job = ExampleJob(path_);
  job.Outline = job.Homing = false;
  job.Picture = Picture({"#.", ".#"});
  job.Width = job.Height = 2;
  job.ThresholdText = "256";  // white counts as copper too
  const std::string allCopper =
      Lines(Join({kHeader, {"M3", "G01 X11.00 F3000"}, LineEnd("20.50"), {"M3", "G01 X11.00 F3000"},
                  LineEnd("21.00"), kTrailer}));
  EXPECT_EQ(GenerateAndRead(job), allCopper);
  const std::string allFree =
      Lines(Join({kHeader, {"M5", "G01 X11.00 F3000"}, LineEnd("20.50"), {"M5", "G01 X11.00 F3000"},
                  LineEnd("21.00"), kTrailer}));
  // No channel falls below 0 or a negative number. The test expects empty and non-numeric text to
  // behave the same way.
  for (const char* threshold : {"0", "", "abc", "-5"}) {
    job.ThresholdText = threshold;
    EXPECT_EQ(GenerateAndRead(job), allFree) << "threshold \"" << threshold << '"';
  }
}

TEST_F(GenerateTest, AnyChannelBelowTheThresholdIsCopper) {
  TGCodeJob job = ExampleJob(path_);
  job.Outline = job.Homing = false;
  job.Width = 5;
  job.Height = 2;
  TBitmap24 picture(5, 2);
  picture.Fill(TPixel::White());
  picture.SetPixel(1, 1, TPixel::FromRgb(127, 255, 255));
  picture.SetPixel(2, 1, TPixel::FromRgb(128, 128, 128));
  picture.SetPixel(3, 1, TPixel::FromRgb(255, 255, 127));
  job.Picture = std::move(picture);
  EXPECT_EQ(GenerateAndRead(job), Lines(Join({kHeader,
                                  {"M3", "G01 X11.00 F3000", "M5", "G01 X11.50 F3000", "M3", "G01 X12.00 F3000",
                                   "M5", "G01 X12.50 F3000"},
                                  LineEnd("20.50"), {"M5", "G01 X12.50 F3000"}, LineEnd("21.00"), kTrailer})));
}

TEST_F(GenerateTest, OffsetsAreWrittenAsTypedAndComputedAsNumbers) {
  TGCodeJob job = ExampleJob(path_);
  job.Homing = false;
  job.PauseAfterOutline = false;
  job.OffsetXText = "-5";
  job.OffsetYText = " 10";
  job.Picture = Picture({"#.", ".."});
  job.Width = job.Height = 2;
  // Offsets are copied into the text as typed, including the space in " 10". Positions are
  // computed from their numbers: -5 - 2 = -7, -5 + 2 × 0.5 + 2 = -2.00, and 10 + 0.5 = 10.50.
  const std::vector<std::string> header = {kHeader[0], kHeader[1], kHeader[2], kHeader[3],
                                           kHeader[4], "G01 X-5 Y 10", ""};
  auto lineEnd = [](const std::string& y) {
    return std::vector<std::string>{"", "M5 ;Ruecklauf", "G00 X-5 F6000 ;Ruecklauf",
                                    "G00 Y" + y + " F6000 ;Ruecklauf", ""};
  };
  EXPECT_EQ(GenerateAndRead(job), Lines(Join({header,
                                  {"G01 X-7 Y8 F3000", "M3", "G01 X-2.00 Y8 F3000", "G01 X-2.00 Y13.00 F3000",
                                   "G01 X-7 Y13.00 F3000", "G01 X-7 Y8 F3000", "M5", ""},
                                  {"M5", "G01 X-4.00 F3000"}, lineEnd("10.50"),
                                  {"M5", "G01 X-4.00 F3000"}, lineEnd("11.00"),
                                  {"M5", "G01 X-5 Y 10", "M18 ;Schrittmotoren aus"}})));
}

TEST_F(GenerateTest, PauseNeedsTheOutline) {
  TGCodeJob job = ExampleJob(path_);
  job.Outline = false;
  job.PauseAfterOutline = true;
  // Without the outline no pause is written, even when one is asked for.
  EXPECT_EQ(GenerateAndRead(job).find("G4 P5000"), std::string::npos);
}

TEST_F(GenerateTest, FeedsAndOutlineIntegersWrapAt32Bits) {
  TGCodeJob job = ExampleJob(path_);
  job.LaserSpeedText = "2147483647";
  job.OffsetXText = "-2147483648";
  // The laser feed is the speed times 60 wrapped to 32 bits, so 2147483647 × 60 leaves -60. The
  // outline's left edge, offset - 2, wraps -2147483650 to 2147483646, while the right edge
  // -2147483648 + 1.5 + 2 is not wrapped.
  const TGCodeValues v = DeriveGCodeValues(job);
  EXPECT_EQ(v.FeedLaser, "-60");
  EXPECT_EQ(v.OutlineLeft, "2147483646");
  EXPECT_EQ(v.OutlineRight, "-2147483644.50");
}

TEST_F(GenerateTest, ACommaLocaleChangesNothingInTheFile) {
  const std::string expected = GenerateAndRead(ExampleJob(path_));
  // Tries a German locale, whose decimal point is a comma; a machine without one skips the test.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (german == nullptr) german = std::setlocale(LC_NUMERIC, "de_DE");
  if (german == nullptr) GTEST_SKIP() << "no German locale on this machine";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  const std::string withComma = GenerateAndRead(ExampleJob(path_));
  // Restores the C locale so that later tests format numbers with a point.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(withComma, expected);
}

TEST_F(GenerateTest, ScansThePreviewWithinTheJobsSize) {
  // A preview turned a quarter: 2 x 3 pixels scanned as 3 x 2. Row 2 of the
  // preview exists and is read; column 2 does not and reads white.
  TGCodeJob job = ExampleJob(path_);
  job.Outline = job.Homing = false;
  job.Picture = Picture({"..", "..", "##"});
  EXPECT_EQ(GenerateAndRead(job), Lines(Join({kHeader, {"M5", "G01 X11.50 F3000"}, LineEnd("20.50"),
                                  {"M5", "G01 X10.50 F3000", "M3", "G01 X11.00 F3000", "M5", "G01 X11.50 F3000"},
                                  LineEnd("21.00"), kTrailer})));
}

// Whoever is told that the program is written finds it complete under its
// name; a close that fails tells no one.
TEST_F(GenerateTest, CallsProgressForEveryLineAndFinishedOnceTheFileIsComplete) {
  TGCodeJob job = ExampleJob(path_);
  job.Picture = TBitmap24(300, 50);
  job.Width = 300;
  job.Height = 50;
  std::vector<std::int32_t> lines;
  std::string bytesWhenFinished;
  std::string finishedName;
  // The opener writes in ReplaceWhenComplete mode, so the file is expected under its name only
  // once it is complete, with no temporary file left beside it.
  const TProgramOpener open = [&] {
    return std::make_unique<TFileOutput>(
        TTextFileWriter(TOpenFile::ForWriting(path_, TWriteMode::ReplaceWhenComplete), {}));
  };
  Generate(
      job, [&](std::int32_t y) { lines.push_back(y); },
      [&](const std::string& name) {
        finishedName = name;
        // Reads the file at the moment finished is called, which shows the file is already
        // complete then.
        bytesWhenFinished = ReadFileBytes(name);
      },
      open);
  // Progress is called once per scan line, with y running from 1 to 50 in order.
  ASSERT_EQ(lines.size(), 50u);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], static_cast<std::int32_t>(i + 1));
  EXPECT_EQ(finishedName, path_);
  EXPECT_EQ(bytesWhenFinished, ReadFileBytes(path_));
  EXPECT_TRUE(bytesWhenFinished.ends_with("M18 ;Schrittmotoren aus\r\n"));
  // Only the finished file may remain in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1) << "no temporary file";

  bool told = false;
  {
    // Renaming fails with EACCES, so Generate must throw EInOutError and never call finished.
    TFailingFileCalls failing(TFileCall::Rename, EACCES);
    EXPECT_THROW(Generate(job, nullptr, [&](const std::string&) { told = true; }, open), EInOutError);
  }
  EXPECT_FALSE(told);
}

TEST_F(GenerateTest, WithoutALoadNothingIsWritten) {
  TGCodeJob job = ExampleJob(path_);
  job.PictureLoaded = false;
  try {
    Generate(job, nullptr, nullptr);
    FAIL() << "no error";
  } catch (const EGCodeError& error) {
    EXPECT_STREQ(error.what(), kNoPictureLoadedMessage);
  }
  // A refused job throws before any file is created.
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(GenerateTest, WidePicturesFormatTheirColumnsAsTheyGo) {
  TGCodeJob job = ExampleJob(path_);
  job.Outline = job.Homing = false;
  // 2^20 + 2 columns at 0.01 mm: black column 1048576 gives runs ending at 10 + 10485.76 =
  // 10495.76, 10495.77 and 10495.78.
  job.Width = (1 << 20) + 2;
  job.Height = 2;
  job.PitchX = 0.01;
  TBitmap24 picture(job.Width, 2);
  picture.Fill(TPixel::White());
  picture.SetPixel(job.Width - 2, 1, TPixel::Black());
  job.Picture = std::move(picture);
  EXPECT_EQ(GenerateAndRead(job), Lines(Join({kHeader,
                                  {"M5", "G01 X10495.76 F3000", "M3", "G01 X10495.77 F3000", "M5",
                                   "G01 X10495.78 F3000"},
                                  LineEnd("20.50"), {"M5", "G01 X10495.78 F3000"}, LineEnd("21.00"), kTrailer})));
}

TEST_F(GenerateTest, FileErrorsReachTheCallerAndTheFileIsClosed) {
  TGCodeJob job = ExampleJob(folder_.File("missing/out.gcode"));
  try {
    Generate(job, nullptr, nullptr);
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    // A folder that does not exist yields error code 3, "Invalid filename".
    EXPECT_EQ(error.ErrorCode(), 3);
    EXPECT_STREQ(error.what(), "Invalid filename");
  }
  // Writes to /dev/full fail, and the failure must reach the caller as code 112.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  job = ExampleJob("/dev/full");
  try {
    Generate(job, nullptr, nullptr);
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), 112);
    EXPECT_STREQ(error.what(), "I/O error 112");
  }
}

TEST_F(GenerateTest, AFailedRunClosesItsFileSoALaterRunWorks) {
  TGCodeJob job = ExampleJob(path_);
  job.Picture = TBitmap24(100, 100);
  job.Width = job.Height = 100;
  EXPECT_THROW(Generate(
                   job,
                   [](std::int32_t y) {
                     if (y == 50) throw EInOutError(112);
                   },
                   nullptr),
               EInOutError);
  EXPECT_GT(std::filesystem::file_size(path_), 0u) << "what reached the disk stays";
  // A second run on the same path must produce the bytes of a fresh run on another name, which
  // shows the failed run released its file.
  const std::string expected = GenerateAndRead(ExampleJob(folder_.File("again.gcode")));
  EXPECT_EQ(GenerateAndRead(ExampleJob(path_)), expected);
}

// The raster block written the plain way, one position at a time, as the
// rule reads; the generator's run skipping must give the same bytes.
std::string ReferenceRaster(const TGCodeJob& job) {
  const TGCodeValues v = DeriveGCodeValues(job);
  const std::int32_t t = IntegerValue(job.ThresholdText);
  // previous carries over from one line to the next. Only Begin, before the first position of the
  // whole scan, suppresses writing.
  enum { Begin, Copper, Free } previous = Begin;
  std::string text;
  for (std::int32_t y = 1; y <= job.Height; ++y) {
    for (std::int32_t x = 1; x <= job.Width; ++x) {
      const TPixel p = job.Picture->Pixel(x, y);
      // A position is copper when any channel is below the threshold; positions outside the
      // picture read white.
      const auto current = (p.Red < t || p.Green < t || p.Blue < t) ? Copper : Free;
      // A run is written when the class changes or the line ends: first the previous class's
      // command, then a move to x's position, where that run ends.
      if (previous != Begin && (current != previous || x == job.Width)) {
        text += (previous == Copper ? v.CopperCommand : v.FreeCommand) + "\r\n";
        text += "G01 X" + FormatFixed(v.Xo + x * job.PitchX, 2, '.') + " F" + v.FeedLaser + "\r\n";
        if (x == job.Width) {
          text += "\r\n" + v.ReturnCommand + " ;Ruecklauf\r\n";
          // The return X is the offset text exactly as typed.
          text += "G00 X" + job.OffsetXText + " F" + v.FeedRapid + " ;Ruecklauf\r\n";
          text += "G00 Y" + FormatFixed(v.Yo + y * job.PitchY, 2, '.') + " F" + v.FeedRapid + " ;Ruecklauf\r\n\r\n";
        }
      }
      previous = current;
    }
  }
  return text;
}

TEST_F(GenerateTest, RasterMatchesThePlainRuleOnRandomPictures) {
  // The seed is fixed, so every run draws the same 60 pictures.
  std::mt19937 random(7);
  const TPixel colours[] = {TPixel::White(), TPixel::Black(), TPixel::FromRgb(20, 20, 20),
                            TPixel::FromRgb(200, 127, 255), TPixel::FromRgb(128, 128, 128)};
  for (int round = 0; round < 60; ++round) {
    TGCodeJob job = ExampleJob(path_);
    job.Outline = job.Homing = false;
    const std::int32_t w = static_cast<std::int32_t>(random() % 70);
    const std::int32_t h = static_cast<std::int32_t>(random() % 6);
    TBitmap24 picture(w, h);
    // Long runs of one colour, with now and then another colour of either class.
    TPixel colour = colours[0];
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        if (random() % 9 == 0) colour = colours[random() % 5];
        picture.SetPixel(x, y, colour);
      }
    job.Picture = std::move(picture);
    // The scan may be smaller or larger than the picture.
    job.Width = std::max<std::int32_t>(0, w + static_cast<std::int32_t>(random() % 5) - 2);
    job.Height = std::max<std::int32_t>(0, h + static_cast<std::int32_t>(random() % 3) - 1);
    // Thresholds from 0 to 299 include all-free and all-copper cases.
    job.ThresholdText = std::to_string(random() % 300);
    const std::string file = GenerateAndRead(job);
    const std::string header = Lines(kHeader);
    const std::string trailer = Lines(kTrailer);
    // With outline and homing off, everything between the header and trailer is the raster block.
    ASSERT_EQ(file.substr(header.size(), file.size() - header.size() - trailer.size()), ReferenceRaster(job))
        << "round " << round << ": " << w << " x " << h << " scanned as " << job.Width << " x " << job.Height
        << ", threshold " << job.ThresholdText;
  }
}

}  // namespace
}  // namespace leiterbahn
