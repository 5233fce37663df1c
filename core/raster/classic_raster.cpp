#include "raster/classic_raster.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "io/number_text.h"
#include "picture/classed_picture.h"
#include "picture/pixel_class.h"
#include "raster/column_texts.h"

namespace leiterbahn {

namespace {

class TRasterWriter {
 public:
  TRasterWriter(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold)
      : out_(out),
        job_(job),
        picture_(job.Picture.ClassesAt(threshold)),
        yo_(v.Yo),
        columns_(out, v.Xo, job.PitchX, job.Width, "G01 X", " F" + v.FeedLaser + "\r\n"),
        copperLine_(out, v.CopperCommand),
        freeLine_(out, v.FreeCommand),
        emptyLine_(out, ""),
        returnLine_(out, v.ReturnCommand + " ;Ruecklauf"),
        returnXLine_(out, "G00 X" + job.OffsetXText + " F" + v.FeedRapid + " ;Ruecklauf"),
        nextLine_(out, "G00 Y", " F" + v.FeedRapid + " ;Ruecklauf\r\n"),
        outsideClass_(TPixelClassifier(threshold).Outside()) {}

  void Write(const TGCodeProgress& progress) {
    for (std::int32_t y = 1; y <= job_.Height; ++y) {
      if (progress) progress(y);
      WriteLine(y);
    }
  }

 private:
  // Picture line y, read at columns 1 ... Width. The picture may be smaller
  // or larger than Width x Height; positions outside it read white.
  void WriteLine(std::int32_t y) {
    const TClassedPicture& picture = *picture_;
    const bool rowInside = y < picture.Height();
    const TClassedRow row = rowInside ? picture.Row(y) : TClassedRow(nullptr);
    const std::int32_t readable = rowInside ? picture.Width() : 0;  // columns x < readable hold pixels
    if (WriteSegments(row, readable)) WriteLineEnd(y);
  }

  // The segments of a picture line; whether its line end follows them.
  bool WriteSegments(const TClassedRow& row, std::int32_t readable) {
    const std::int32_t width = job_.Width;
    bool endsLine = false;
    std::int32_t x = 1;
    while (x <= width) {
      const TPixelClass current = x < readable ? row.At(x) : outsideClass_;
      if (previous_ != TPixelClass::Begin && (current != previous_ || x == width)) {
        WriteSegment(x);
        if (x == width) endsLine = true;
      }
      previous_ = current;
      if (x == width) break;
      ++x;
      // The rest of a run writes nothing until its class changes or the line ends.
      const std::int32_t limit = std::min(width, readable);
      if (x < limit) x = row.RunEnd(x, limit, previous_);
      if (x < width && x >= readable && previous_ == outsideClass_) x = width;
    }
    return endsLine;
  }

  // The run of class previous_ ends at the left edge of column x.
  void WriteSegment(std::int32_t x) {
    (previous_ == TPixelClass::Copper ? copperLine_ : freeLine_).Write(out_);
    columns_.Write(out_, x);
  }

  void WriteLineEnd(std::int32_t y) {
    char yText[kFormatFixedMaxLength];
    const std::size_t length = FormatFixedTo(yText, yo_ + y * job_.PitchY, 2, '.');
    emptyLine_.Write(out_);
    returnLine_.Write(out_);
    returnXLine_.Write(out_);
    nextLine_.Write(out_, std::string_view(yText, length));
    emptyLine_.Write(out_);
  }

  TProgramOutput& out_;
  const TGCodeJob& job_;
  const std::shared_ptr<const TClassedPicture> picture_;
  const std::int32_t yo_;
  const TColumnTexts columns_;  // the segment-end lines "G01 X<Xo + x * PitchX> F<FeedLaser>"
  const TCommandLine copperLine_;
  const TCommandLine freeLine_;
  // The line end: "", "<ReturnCommand> ;Ruecklauf", "G00 X<OffsetX> F<FeedRapid> ;Ruecklauf",
  // "G00 Y<Yo + y * PitchY> F<FeedRapid> ;Ruecklauf", "".
  const TCommandLine emptyLine_;
  const TCommandLine returnLine_;
  const TCommandLine returnXLine_;
  TVariableYLine nextLine_;
  const TPixelClass outsideClass_;
  TPixelClass previous_ = TPixelClass::Begin;  // carried from one line to the next
};

}  // namespace

void WriteClassicRaster(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                        const TGCodeProgress& progress) {
  TRasterWriter(out, job, v, threshold).Write(progress);
}

}  // namespace leiterbahn
