#include "gcode_generator.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "number_text.h"
#include "text_file.h"

namespace leiterbahn {

namespace {

const TBitmap24& EmptyPicture() {
  static const TBitmap24 empty;
  return empty;
}

}  // namespace

TJobPicture::TJobPicture() : TJobPicture(Borrow(EmptyPicture())) {}

TJobPicture::TJobPicture(TBitmap24 owned) : picture_(std::make_shared<const TBitmap24>(std::move(owned))) {}

// Shares no ownership: the caller keeps the picture alive for the run.
TJobPicture TJobPicture::Borrow(const TBitmap24& picture) {
  return TJobPicture(std::shared_ptr<const TBitmap24>(std::shared_ptr<const TBitmap24>(), &picture));
}

namespace {

std::string Fixed2(double value) { return FormatFixed(value, 2, '.'); }

std::string FeedText(const std::string& speedText) {
  return std::to_string(WrappingMultiply(IntegerValue(speedText), 60));  // mm/s -> mm/min
}

}  // namespace

TGCodeValues DeriveGCodeValues(const TGCodeJob& job) {
  TGCodeValues v;
  v.MoveToOffset = "G01 X" + job.OffsetXText + " Y" + job.OffsetYText;
  v.Xo = IntegerValue(job.OffsetXText);
  v.Yo = IntegerValue(job.OffsetYText);
  v.OutlineLeft = std::to_string(WrappingAdd(v.Xo, -2));
  v.OutlineBottom = std::to_string(WrappingAdd(v.Yo, -2));
  const double widthMm = job.Width * job.PitchX;
  const double heightMm = job.Height * job.PitchY;
  v.OutlineRight = Fixed2(v.Xo + widthMm + 2);
  v.OutlineTop = Fixed2(v.Yo + heightMm + 2);
  v.FeedLaser = FeedText(job.LaserSpeedText);
  v.FeedRapid = FeedText(job.RapidSpeedText);
  v.FeedZ = FeedText(job.ZSpeedText);
  switch (job.ToolMode) {
    case kToolModeZFeed:
      v.CopperCommand = "G01 Z0.05 F" + v.FeedLaser;
      v.FreeCommand = "G01 Z0 F" + v.FeedLaser;
      v.ReturnCommand = "G01 Z0 F" + v.FeedRapid;
      break;
    case kToolModeLaser:
      v.CopperCommand = job.LaserOnText;
      v.FreeCommand = job.LaserOffText;
      v.ReturnCommand = job.LaserOffText;
      break;
    default:  // no selection: the command lines stay empty
      break;
  }
  return v;
}

namespace {

void WriteHeader(TTextFileWriter& out, const TGCodeJob& job, const TGCodeValues& v) {
  out.WriteLine("M17  ;Schrittmotoren ein");
  out.WriteLine("G21  ;Alle Werte in mm");
  out.WriteLine("G90  ;absolute Positionierung verwenden");
  out.WriteLine(job.MaxAccelerationText);
  out.WriteLine(job.DefaultAccelerationText);
  out.WriteLine(v.MoveToOffset);
  out.WriteLine("");
}

void WriteHoming(TTextFileWriter& out, const TGCodeJob& job, const TGCodeValues& v) {
  out.WriteLine(job.LaserOffText);
  out.WriteLine("G28");
  out.WriteLine("G01 Z" + job.OffsetZText + " F" + v.FeedZ);
  out.WriteLine("");
}

// The frame always uses the laser commands, also in Z-feed mode.
void WriteOutline(TTextFileWriter& out, const TGCodeJob& job, const TGCodeValues& v) {
  auto corner = [&](const std::string& x, const std::string& y) {
    out.WriteLine("G01 X" + x + " Y" + y + " F" + v.FeedLaser);
  };
  corner(v.OutlineLeft, v.OutlineBottom);
  out.WriteLine(job.LaserOnText);
  corner(v.OutlineRight, v.OutlineBottom);
  corner(v.OutlineRight, v.OutlineTop);
  corner(v.OutlineLeft, v.OutlineTop);
  corner(v.OutlineLeft, v.OutlineBottom);
  out.WriteLine(job.LaserOffText);
  if (job.PauseAfterOutline) out.WriteLine("G4 P5000  ; 5 Sekunden Pause");
  out.WriteLine("");
}

void WriteTrailer(TTextFileWriter& out, const TGCodeJob& job, const TGCodeValues& v) {
  out.WriteLine(job.LaserOffText);
  out.WriteLine(v.MoveToOffset);
  out.WriteLine("M18 ;Schrittmotoren aus");
}

// ---- Raster block -----------------------------------------------------------

enum class TPixelClass { Begin, Copper, Free };

// The segment-end lines "G01 X<Xo + x * PitchX> F<FeedLaser>" depend only on
// the column, so they are made once per run. Beyond kTableLimit columns the
// table would cost more memory than it saves time; such lines are formatted
// when they are written.
class TColumnLines {
 public:
  static constexpr std::int32_t kTableLimit = 1 << 20;

  TColumnLines(const TGCodeJob& job, const TGCodeValues& v)
      : xo_(v.Xo), pitch_(job.PitchX), suffix_(" F" + v.FeedLaser + "\r\n") {
    if (job.Width <= 0 || job.Width > kTableLimit) return;
    offsets_.reserve(static_cast<std::size_t>(job.Width) + 1);
    offsets_.push_back(0);
    for (std::int32_t x = 1; x <= job.Width; ++x) {
      char line[kLineMaxLength];
      texts_.append(line, Format(line, x));
      offsets_.push_back(static_cast<std::uint32_t>(texts_.size()));
    }
  }

  void Write(TTextFileWriter& out, std::int32_t x) const {
    if (offsets_.empty()) {
      char line[kLineMaxLength];
      out.Write(std::string_view(line, Format(line, x)));
      return;
    }
    const std::uint32_t begin = offsets_[static_cast<std::size_t>(x) - 1];
    const std::uint32_t end = offsets_[static_cast<std::size_t>(x)];
    out.Write(std::string_view(texts_).substr(begin, end - begin));
  }

 private:
  static constexpr std::size_t kLineMaxLength = 5 + kFormatFixedMaxLength + 2 + 11 + 2;

  std::size_t Format(char* line, std::int32_t x) const {
    char* p = line;
    std::memcpy(p, "G01 X", 5);
    p += 5;
    p += FormatFixedTo(p, xo_ + x * pitch_, 2, '.');
    std::memcpy(p, suffix_.data(), suffix_.size());
    p += suffix_.size();
    return static_cast<std::size_t>(p - line);
  }

  std::int32_t xo_;
  double pitch_;
  std::string suffix_;
  std::string texts_;
  std::vector<std::uint32_t> offsets_;  // line x is texts_[offsets_[x-1], offsets_[x])
};

class TRasterWriter {
 public:
  TRasterWriter(TTextFileWriter& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold)
      : out_(out),
        job_(job),
        threshold_(threshold),
        yo_(v.Yo),
        columns_(job, v),
        copperLine_(v.CopperCommand + "\r\n"),
        freeLine_(v.FreeCommand + "\r\n"),
        lineEndHead_("\r\n" + v.ReturnCommand + " ;Ruecklauf\r\nG00 X" + job.OffsetXText + " F" + v.FeedRapid +
                     " ;Ruecklauf\r\nG00 Y"),
        lineEndTail_(" F" + v.FeedRapid + " ;Ruecklauf\r\n\r\n"),
        outsideClass_(Classify(255, 255, 255)) {}

  void Write(const TGCodeProgress& progress) {
    for (std::int32_t y = 1; y <= job_.Height; ++y) {
      if (progress) progress(y);
      WriteLine(y);
    }
  }

 private:
  TPixelClass Classify(int blue, int green, int red) const {
    return (red < threshold_ || green < threshold_ || blue < threshold_) ? TPixelClass::Copper
                                                                         : TPixelClass::Free;
  }

  // Picture line y, read at columns 1 ... Width. The picture may be smaller
  // or larger than Width x Height; positions outside it read white.
  void WriteLine(std::int32_t y) {
    const TBitmap24& picture = *job_.Picture;
    const bool rowInside = y < picture.Height();
    const std::uint8_t* row = rowInside ? picture.Row(y) : nullptr;
    const std::int32_t readable = rowInside ? picture.Width() : 0;  // columns x < readable hold pixels
    const std::int32_t width = job_.Width;

    std::int32_t x = 1;
    while (x <= width) {
      const TPixelClass current = x < readable ? ClassAt(row, x) : outsideClass_;
      if (previous_ != TPixelClass::Begin && (current != previous_ || x == width)) {
        WriteSegment(x);
        if (x == width) WriteLineEnd(y);
      }
      previous_ = current;
      if (x == width) break;
      ++x;
      // The rest of a run writes nothing until its class changes or the line ends.
      const std::int32_t limit = std::min(width, readable);
      if (x < limit) x = SkipRun(row, x, limit);
      if (x < width && x >= readable && previous_ == outsideClass_) x = width;
    }
  }

  // The first column from x on (x - 1 lies in the picture) whose class
  // differs from previous_, or limit. Pixels of the same colour as pixel
  // x - 1 share its class; they are passed over eight at a time.
  std::int32_t SkipRun(const std::uint8_t* row, std::int32_t x, std::int32_t limit) const {
    std::uint64_t pattern[3];  // pixel x - 1 repeated eight times
    const std::uint8_t* first = row + static_cast<std::size_t>(x - 1) * TBitmap24::BytesPerPixel;
    auto* patternBytes = reinterpret_cast<std::uint8_t*>(pattern);
    for (int i = 0; i < 8; ++i) std::memcpy(patternBytes + 3 * i, first, 3);
    while (x < limit) {
      if (limit - x >= 8) {
        std::uint64_t block[3];
        std::memcpy(block, row + static_cast<std::size_t>(x) * TBitmap24::BytesPerPixel, sizeof block);
        if (((block[0] ^ pattern[0]) | (block[1] ^ pattern[1]) | (block[2] ^ pattern[2])) == 0) {
          x += 8;
          continue;
        }
      }
      if (ClassAt(row, x) != previous_) break;
      ++x;
    }
    return x;
  }

  TPixelClass ClassAt(const std::uint8_t* row, std::int32_t x) const {
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * TBitmap24::BytesPerPixel;
    return Classify(p[0], p[1], p[2]);
  }

  // The run of class previous_ ends at the left edge of column x.
  void WriteSegment(std::int32_t x) {
    out_.Write(previous_ == TPixelClass::Copper ? copperLine_ : freeLine_);
    columns_.Write(out_, x);
  }

  void WriteLineEnd(std::int32_t y) {
    char yText[kFormatFixedMaxLength];
    const std::size_t length = FormatFixedTo(yText, yo_ + y * job_.PitchY, 2, '.');
    out_.Write(lineEndHead_);
    out_.Write(std::string_view(yText, length));
    out_.Write(lineEndTail_);
  }

  TTextFileWriter& out_;
  const TGCodeJob& job_;
  const std::int32_t threshold_;
  const std::int32_t yo_;
  const TColumnLines columns_;
  const std::string copperLine_;
  const std::string freeLine_;
  const std::string lineEndHead_;
  const std::string lineEndTail_;
  const TPixelClass outsideClass_;
  TPixelClass previous_ = TPixelClass::Begin;  // carried from one line to the next
};

}  // namespace

void Generate(const TGCodeJob& job, const TGCodeProgress& progress, const TGCodeFinished& finished) {
  Generate(
      job, [&job] { return TTextFileWriter(job.OutputFileName); }, progress, finished);
}

void Generate(const TGCodeJob& job, const TProgramOpener& open, const TGCodeProgress& progress,
              const TGCodeFinished& finished) {
  if (!job.PictureLoaded) throw EGCodeError(kNoPictureLoadedMessage);
  const TGCodeValues values = DeriveGCodeValues(job);

  TTextFileWriter out = open();
  const std::int32_t threshold = IntegerValue(job.ThresholdText);
  WriteHeader(out, job, values);
  if (job.Homing) WriteHoming(out, job, values);
  if (job.Outline) WriteOutline(out, job, values);
  TRasterWriter(out, job, values, threshold).Write(progress);
  WriteTrailer(out, job, values);
  if (finished) finished(job.OutputFileName);
  out.Close();
}

}  // namespace leiterbahn
