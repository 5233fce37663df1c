#include "raster/classic_raster.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "io/number_text.h"
#include "picture/classed_picture.h"
#include "picture/pixel_class.h"
#include "raster/column_texts.h"

namespace leiterbahn {

namespace {

// A picture line as it was last made. Its lines depend only on the classes
// of the columns it reads and on the class the line before ended with, so a
// later line that agrees in both makes exactly these bytes again.
struct TRecordedLine {
  bool Valid = false;
  TClassedRow Row{nullptr};
  bool RowInside = false;
  TPixelClass EntryClass = TPixelClass::Begin;
  TPixelClass EndClass = TPixelClass::Begin;
  bool EndsLine = false;
  std::string Bytes;
};

// Takes what is written as bytes: a picture line's, to be copied where a
// later line repeats it.
class TBytesOutput final : public TProgramOutput {
 public:
  explicit TBytesOutput(std::string& bytes) : bytes_(bytes) {}
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  void WriteFormLine(const TLineForm&, std::string_view line, double, double) override { bytes_.append(line); }
  bool TakesOnlyBytes() const override { return true; }

 private:
  std::string& bytes_;
};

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
        lineEndHead_("\r\n" + v.ReturnCommand + " ;Ruecklauf\r\nG00 X" + job.OffsetXText + " F" + v.FeedRapid +
                     " ;Ruecklauf\r\nG00 Y"),
        lineEndTail_(" F" + v.FeedRapid + " ;Ruecklauf\r\n\r\n"),
        outsideClass_(TPixelClassifier(threshold).Outside()),
        copiesRepeatedLines_(out.TakesOnlyBytes()) {}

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
    const bool endsLine = copiesRepeatedLines_ ? WriteSegmentsCopyingRepeats(row, rowInside, readable)
                                               : WriteSegments(out_, row, readable);
    if (endsLine) WriteLineEnd(y);
  }

  // The segments of a picture line; whether its line end follows them.
  bool WriteSegments(TProgramOutput& out, const TClassedRow& row, std::int32_t readable) {
    const std::int32_t width = job_.Width;
    bool endsLine = false;
    std::int32_t x = 1;
    while (x <= width) {
      const TPixelClass current = x < readable ? row.At(x) : outsideClass_;
      if (previous_ != TPixelClass::Begin && (current != previous_ || x == width)) {
        WriteSegment(out, x);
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

  // The segments of a picture line for an output that takes only bytes: a
  // line like one of the last recorded ones is written as a copy of that
  // line's bytes; another line is made, its bytes recorded, and written.
  bool WriteSegmentsCopyingRepeats(const TClassedRow& row, bool rowInside, std::int32_t readable) {
    if (const TRecordedLine* recorded = RecordedLineLike(row, rowInside, readable)) {
      out_.Write(recorded->Bytes);
      previous_ = recorded->EndClass;
      return recorded->EndsLine;
    }
    TRecordedLine& slot = NewRecordedLine(row, rowInside);
    TBytesOutput bytes(slot.Bytes);
    slot.EndsLine = WriteSegments(bytes, row, readable);
    slot.EndClass = previous_;
    slot.Valid = true;
    out_.Write(slot.Bytes);
    return slot.EndsLine;
  }

  // The recorded line this one repeats, if any.
  const TRecordedLine* RecordedLineLike(const TClassedRow& row, bool rowInside, std::int32_t readable) const {
    // Columns 1 ... columnsEnd - 1 are the ones the line reads pixels of.
    const std::int32_t columnsEnd = std::min(job_.Width + 1, readable);
    for (const TRecordedLine& recorded : recorded_) {
      if (recorded.Valid && recorded.RowInside == rowInside && recorded.EntryClass == previous_ &&
          (!rowInside || row.SameClassesAs(recorded.Row, 1, columnsEnd)))
        return &recorded;
    }
    return nullptr;
  }

  // The slot of the line recorded longest ago, made ready for this line.
  TRecordedLine& NewRecordedLine(const TClassedRow& row, bool rowInside) {
    TRecordedLine& slot = recorded_[nextRecorded_];
    nextRecorded_ = (nextRecorded_ + 1) % recorded_.size();
    slot.Valid = false;
    slot.Row = row;
    slot.RowInside = rowInside;
    slot.EntryClass = previous_;
    slot.Bytes.clear();
    return slot;
  }

  // The run of class previous_ ends at the left edge of column x.
  void WriteSegment(TProgramOutput& out, std::int32_t x) {
    (previous_ == TPixelClass::Copper ? copperLine_ : freeLine_).Write(out);
    columns_.Write(out, x);
  }

  void WriteLineEnd(std::int32_t y) {
    char yText[kFormatFixedMaxLength];
    const std::size_t length = FormatFixedTo(yText, yo_ + y * job_.PitchY, 2, '.');
    out_.Write(lineEndHead_);
    out_.Write(std::string_view(yText, length));
    out_.Write(lineEndTail_);
  }

  TProgramOutput& out_;
  const TGCodeJob& job_;
  const std::shared_ptr<const TClassedPicture> picture_;
  const std::int32_t yo_;
  const TColumnTexts columns_;  // the segment-end lines "G01 X<Xo + x * PitchX> F<FeedLaser>"
  const TCommandLine copperLine_;
  const TCommandLine freeLine_;
  const std::string lineEndHead_;
  const std::string lineEndTail_;
  const TPixelClass outsideClass_;
  // A follower reads the lines' forms: each line is made for it.
  const bool copiesRepeatedLines_;
  TPixelClass previous_ = TPixelClass::Begin;  // carried from one line to the next
  // For an output that copies repeated lines: the last lines made, which
  // later lines may repeat.
  std::array<TRecordedLine, 4> recorded_;
  std::size_t nextRecorded_ = 0;
};

}  // namespace

void WriteClassicRaster(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                        const TGCodeProgress& progress) {
  TRasterWriter(out, job, v, threshold).Write(progress);
}

}  // namespace leiterbahn
