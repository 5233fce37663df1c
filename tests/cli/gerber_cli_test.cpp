// The converter with a Gerber layer where it reads a picture: the frame it
// names, the resolution from --dpi or the parameter file, the drill marks,
// the refusals, and gerbv's hellboard end to end (both sides in one frame,
// the back mirrored, every program passing --verify).
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/board_reader.h"
#include "support/gerber_fixtures.h"
#include "support/temp_folder.h"
#include "cli/run_program.h"

namespace leiterbahn {
namespace {

using testing_support::At;
using testing_support::ExcellonText;
using testing_support::GerberText;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::TProgramRun;
using testing_support::TTempFolder;
using testing_support::WriteFileBytes;

const std::string kCli = LEITERBAHN_CLI_PATH;

const std::string kParameterFile =
    "Lasergeschwindigkeit: 25\r\nEilganggeschwindigkeit: 60\r\nZ-Geschwindigkeit: 4\r\nRGB-Summenfilter: 128\r\n"
    "Laser-ein Kommando: M3 S200\r\nLaser-aus Kommando: M5\r\nX-Offset: 12\r\nY-Offset: 7\r\nZ-Offset: 15\r\n"
    "Max Acceleration: M201 X400 Y400\r\nDefault Acceleration: M204 S400\r\nSteuerung: grbl\r\n";

// Two pads: 4 x 2 mm at (5, 5) and a disc of 2 mm at (12, 5).
const std::string kLayer =
    GerberText("MM", "%ADD10R,4.0X2.0*%\n%ADD11C,2.0*%\nD10*\n" + At(5, 5) + "D03*\nD11*\n" + At(12, 5) + "D03*\n");

class GerberCliTest : public testing::Test {
 protected:
  GerberCliTest() {
    WriteFileBytes(folder_.File("Parameter.ini"), kParameterFile);
    WriteFileBytes(folder_.File("board-F_Cu.gbr"), kLayer);
  }
  TProgramRun Run(const std::vector<std::string>& arguments) const {
    return RunProgram(kCli, arguments, folder_.Path());
  }
  std::string Read(const std::string& name) const { return ReadFileBytes(folder_.File(name)); }

  TTempFolder folder_;
};

TEST_F(GerberCliTest, ALayerIsConvertedWhereAPictureWouldBeAndPassesTheCheck) {
  const TProgramRun run = Run({"--verify", "-o", "f.gcode", "board-F_Cu.gbr"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  // 14 x 6 mm and 2 mm on every side, at 1200 dpi: 662 x 284 cells.
  // The parameter file's S200 is a fifth of grbl's full power, which the converter says.
  EXPECT_EQ(run.Err,
            "board-F_Cu.gbr: Rahmen 14.01 x 6.01 mm ab X 1.00, Y 2.00 mm, 1200 dpi\n"
            "Hinweis: S200 sind bei grbl mit $30=1000 20 % Leistung; volle Leistung: --laser-power 100%\n");
  EXPECT_NE(run.Out.find("keine Abweichung"), std::string::npos) << run.Out;
  EXPECT_EQ(Read("f.gcode").rfind("; grbl", 0), 0u);
}

TEST_F(GerberCliTest, TheResolutionComesFromTheOptionOrTheParameterFile) {
  ASSERT_EQ(Run({"-q", "--dpi", "600", "-o", "option.gcode", "board-F_Cu.gbr"}).ExitStatus, 0);
  WriteFileBytes(folder_.File("Parameter.ini"), kParameterFile + "Gerber-Aufloesung: 600\r\n");
  ASSERT_EQ(Run({"-q", "-o", "key.gcode", "board-F_Cu.gbr"}).ExitStatus, 0);
  ASSERT_EQ(Run({"-q", "--dpi", "1200", "-o", "default.gcode", "board-F_Cu.gbr"}).ExitStatus, 0);
  EXPECT_EQ(Read("option.gcode"), Read("key.gcode"));
  EXPECT_NE(Read("option.gcode"), Read("default.gcode"));
  const TProgramRun info = Run({"--info", "--dpi", "600", "board-F_Cu.gbr"});
  EXPECT_NE(info.Out.find("Pixelzahl Breite: 331\nPixelzahl Höhe: 142\nDPI: 600.00\n"), std::string::npos)
      << info.Out;
}

TEST_F(GerberCliTest, TheSummaryNamesHolesAndMarks) {
  WriteFileBytes(folder_.File("board.drl"),
                 ExcellonText("T1C0.800\nT2C1.200\n", "T1\nX5.0Y5.0\nX12.0Y5.0\nT2\nX30.0Y30.0\n"));
  const TProgramRun run = Run({"--verify", "--drill", "board.drl", "-o", "f.gcode", "board-F_Cu.gbr"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  EXPECT_NE(run.Err.find("board.drl: 3 Löcher, 2 Bohrmarken\n"), std::string::npos) << run.Err;
  const TProgramRun none = Run({"-q", "--drill", "board.drl", "--drill-mark", "0", "-o", "n.gcode", "board-F_Cu.gbr"});
  ASSERT_EQ(none.ExitStatus, 0) << none.Err;
  ASSERT_EQ(Run({"-q", "-o", "plain.gcode", "board-F_Cu.gbr"}).ExitStatus, 0);
  EXPECT_EQ(Read("n.gcode"), Read("plain.gcode"));
  EXPECT_NE(Read("f.gcode"), Read("plain.gcode"));
}

struct TRefusalCase {
  const char* Name;
  std::string Bytes;  // of bad.gbr
  std::vector<std::string> Arguments;
  int ExitStatus;
  std::string Err;  // %F: the folder
};

void PrintTo(const TRefusalCase& c, std::ostream* out) { *out << c.Name; }

class GerberRefusalTest : public GerberCliTest, public testing::WithParamInterface<TRefusalCase> {};

TEST_P(GerberRefusalTest, IsRefusedNamingTheFileAndReplacesNoProgram) {
  const TRefusalCase& c = GetParam();
  WriteFileBytes(folder_.File("bad.gbr"), c.Bytes);
  WriteFileBytes(folder_.File("out.gcode"), "earlier program\r\n");
  std::vector<std::string> arguments = c.Arguments;
  arguments.insert(arguments.begin(), {"-o", "out.gcode"});
  const TProgramRun run = Run(arguments);
  EXPECT_EQ(run.ExitStatus, c.ExitStatus);
  std::string expected = c.Err;
  if (const auto at = expected.find("%F"); at != std::string::npos) expected.replace(at, 2, folder_.Path().string());
  EXPECT_EQ(run.Err, expected);
  EXPECT_EQ(Read("out.gcode"), "earlier program\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, GerberRefusalTest,
    testing::Values(
        TRefusalCase{"NeitherBmpNorGerber", "a note, not a board\n", {"bad.gbr"}, 1,
                     "Die Datei bad.gbr ist weder ein BMP-Bild noch eine Gerber- oder Excellon-Datei.\n"},
        TRefusalCase{"NoCopper", GerberText("MM", "%ADD10C,1.0*%\n"), {"bad.gbr"}, 1,
                     "Die Gerber-Datei bad.gbr enthält kein Kupfer.\n"},
        TRefusalCase{"Truncated", kLayer.substr(0, kLayer.size() - 5), {"bad.gbr"}, 1,
                     "Die Gerber-Datei bad.gbr ist fehlerhaft oder unvollständig (libgerbv: Missing Gerber EOF "
                     "code in file \"bad.gbr\")\n"},
        TRefusalCase{"LibraryGivesUp", GerberText("MM", "%ADD12NOSUCH,0.25*%\nD12*\n" + At(1, 1) + "D03*\n"),
                     {"bad.gbr"}, 1, "Die Datei bad.gbr lässt sich nicht lesen: libgerbv bricht an ihr ab.\n"},
        TRefusalCase{"DrillWithoutTools", "M48\nMETRIC,TZ\n%\nG90\nG05\nT1\nX5.0Y5.0\nM30\n",
                     {"--drill", "bad.gbr", "board-F_Cu.gbr"}, 1,
                     "Die Bohrdatei bad.gbr ist fehlerhaft oder unvollständig, Zeile 6 (libgerbv: Tool 01 used "
                     "without being defined at line 6 in file \"bad.gbr\")\n"},
        TRefusalCase{"TooLarge", kLayer, {"--dpi", "100000", "bad.gbr"}, 1,
                     "bad.gbr bei 100000 dpi: Das Bild ist zu groß: 55119 × 23623 Pixel (höchstens 268435456 "
                     "Pixel)\n"}),
    [](const testing::TestParamInfo<TRefusalCase>& info) { return std::string(info.param.Name); });

// A back-plot read back: one grey byte per pixel, row 0 at the top.
struct TPlot {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint8_t> Grey;
  bool Worked(std::int32_t x, std::int32_t y) const { return Grey[static_cast<std::size_t>(y) * Width + x] < 128; }
};

TPlot ReadPlot(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_GRAY;
  TPlot plot{static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height), {}};
  plot.Grey.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, plot.Grey.data(), 0, nullptr)) return {};
  return plot;
}

// gerbv's example board, as Debian installs it with gerbv; skipped where it is not there.
const std::filesystem::path kHellboard = "/usr/share/doc/gerbv/examples/hellboard";

TEST_F(GerberCliTest, HellboardBothSidesInOneFrameTheBackMirroredEveryProgramChecked) {
  if (!std::filesystem::exists(kHellboard / "hellboard.front.gbr")) GTEST_SKIP() << "gerbv's examples are missing";
  const std::string front = (kHellboard / "hellboard.front.gbr").string();
  const std::string back = (kHellboard / "hellboard.back.gbr").string();
  const std::string drill = (kHellboard / "hellboard.plated-drill.cnc").string();
  const TProgramRun top = Run({"--verify", "--dpi", "600", "--board-outline", front, "--drill", drill,
                               "--backplot", "front.png", "-o", "front.gcode", front});
  ASSERT_EQ(top.ExitStatus, 0) << top.Err;
  const TProgramRun bottom = Run({"--verify", "--dpi", "600", "--board-outline", front, "--drill", drill,
                                  "--mirror", "--backplot", "back.png", "-o", "back.gcode", back});
  ASSERT_EQ(bottom.ExitStatus, 0) << bottom.Err;
  EXPECT_NE(top.Out.find("keine Abweichung"), std::string::npos) << top.Out;
  EXPECT_NE(bottom.Out.find("keine Abweichung"), std::string::npos) << bottom.Out;
  // One frame: the same line for both layers but for the layer's name.
  const std::string frameLine = "Rahmen 102.11 x 102.11 mm ab X -0.25, Y -0.25 mm, 600 dpi\n";
  EXPECT_EQ(top.Err.substr(0, top.Err.find('\n') + 1), front + ": " + frameLine);
  EXPECT_EQ(bottom.Err.substr(0, bottom.Err.find('\n') + 1), back + ": " + frameLine);
  EXPECT_NE(top.Err.find(drill + ": 360 Löcher, 360 Bohrmarken\n"), std::string::npos) << top.Err;

  // The plots lay the board upright with a margin of equal cells on every
  // side. Each hole's mark is free on the front at its cell, inside copper
  // around it, and on the mirrored back at the front's cell mirrored about
  // the frame's vertical middle: turned over about that line, the board puts
  // both marks on one hole.
  TBoardRequest request;
  request.Layer = front;
  request.Outline = front;
  request.Dpi = 600;
  const TBoardFrame frame = ReadBoard(request).Frame;
  const TPlot topPlot = ReadPlot(folder_.File("front.png"));
  const TPlot bottomPlot = ReadPlot(folder_.File("back.png"));
  ASSERT_EQ(topPlot.Width, bottomPlot.Width);
  const std::int32_t margin = (topPlot.Width - frame.Width) / 2;
  ASSERT_EQ(topPlot.Height - frame.Height, 2 * margin);
  const double ring = 0.35 / frame.PitchMm();  // just beyond the mark's 0.2 mm radius, inside the pad
  int marksInPads = 0;
  for (const TDrillHole& hole : TGerberFile::Read(drill).Holes()) {
    const auto column = static_cast<std::int32_t>(std::floor((hole.XMm - frame.LeftMm) / frame.PitchMm()));
    const auto row = static_cast<std::int32_t>(std::floor((frame.TopMm() - hole.YMm) / frame.PitchMm()));
    EXPECT_FALSE(topPlot.Worked(column + margin, row + margin)) << hole.XMm << ", " << hole.YMm;
    EXPECT_FALSE(bottomPlot.Worked(frame.Width - 1 - column + margin, row + margin)) << hole.XMm << ", " << hole.YMm;
    bool inCopper = true;
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
      inCopper = inCopper && topPlot.Worked(column + margin + static_cast<std::int32_t>(dx * ring),
                                            row + margin + static_cast<std::int32_t>(dy * ring));
    marksInPads += inCopper;
  }
  EXPECT_EQ(marksInPads, 360);
}

}  // namespace
}  // namespace leiterbahn
