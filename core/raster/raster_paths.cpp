#include "raster/raster_paths.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "io/number_text.h"
#include "job/placement.h"
#include "picture/pixel_class.h"
#include "raster/column_texts.h"

namespace leiterbahn {

namespace {

// Cells and column edges: cell i of a line lies between the column edges i
// and i + 1, at X = Xo + i * PitchX ... Xo + (i + 1) * PitchX (placement.h).
// The classic placement works cell c >= 1 of line y by the class of pixel
// (c, y); cell 0 by the class it carries over from the end of the line before
// (the class at column Width of line y - 1), in line 1 by that of pixel
// (1, 1). The upright one works cell i by the class of the column it shows.
struct TCellRange {
  std::int32_t From = 0;  // first cell
  std::int32_t To = 0;    // one past the last cell: the column edge where the range ends
};

enum class TStretchKind {
  Copper,  // worked at the laser feed, laser on
  Free,    // crossed at the laser feed, laser off
  Rapid,   // a wide gap, crossed by G0 between two worked stretches
};

struct TSegment {
  TCellRange Cells;
  TStretchKind Kind;
};

class TPathRasterWriter {
 public:
  TPathRasterWriter(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                    const TRasterPathOptions& options, const TRasterPathForm& form)
      : out_(out),
        job_(job),
        options_(options),
        form_(form),
        picture_(job.Picture.ClassesAt(threshold)),
        outsideClass_(TPixelClassifier(threshold).Outside()),
        placement_(PlacementOf(job)),
        xo_(v.Xo),
        freeSuffix_(form.InlinePower ? " S0 F" + v.FeedLaser + "\r\n" : " F" + v.FeedLaser + "\r\n"),
        rapidSuffix_(form.InlinePower ? " S0 F" + v.FeedRapid + "\r\n" : " F" + v.FeedRapid + "\r\n"),
        copperLines_(out, v.Xo, job.PitchX, job.Width, "G01 X",
                     form.InlinePower ? " S" + form.Power + " F" + v.FeedLaser + "\r\n" : freeSuffix_),
        freeLines_(out, v.Xo, job.PitchX, job.Width, "G01 X", freeSuffix_),
        rapidLines_(out, v.Xo, job.PitchX, job.Width, "G00 X", rapidSuffix_),
        tool_(out, v.CopperCommand, v.FreeCommand, form.InlinePower) {}

  void Write(const TGCodeProgress& progress) {
    if (job_.Width <= 0) {
      for (std::int32_t y = 1; y <= job_.Height; ++y)
        if (progress) progress(y);
      return;
    }
    for (std::int32_t line = 0; line < placement_.Lines(); ++line) {
      if (progress) progress(line + 1);
      const std::int32_t y = placement_.RowOfLine(line);
      FindCopperRuns(y);
      if (runs_.empty() && options_.Trim) continue;
      PlanLine();
      WriteLine(y);
      if (options_.Bidirectional) forward_ = !forward_;
    }
    if (form_.OffAtEnd) tool_.Off(out_);
  }

 private:
  // ---- Reading a line -------------------------------------------------------

  // The class at column x = 1 ... Width of picture line y, as the classic
  // raster reads it: outside the picture it is the class of white.
  TPixelClass ClassAt(std::int32_t y, std::int32_t x) const {
    const TClassedPicture& picture = *picture_;
    if (y >= picture.Height() || x >= picture.Width()) return outsideClass_;
    return picture.Row(y).At(x);
  }

  // In line 1 the classic raster's first run starts at X0 with the class of
  // pixel (1, 1); a line of one column it leaves unworked there.
  TPixelClass CarriedClass(std::int32_t y) const {
    if (y > 1) return ClassAt(y - 1, job_.Width);
    return job_.Width > 1 ? ClassAt(1, 1) : TPixelClass::Free;
  }

  // runs_: the copper cells of line y as ranges, left to right on the machine.
  void FindCopperRuns(std::int32_t y) {
    FindCopperColumns(y);
    if (placement_.MirrorsX()) MirrorRuns();
  }

  // runs_: the copper columns of picture line y as ranges, left to right.
  void FindCopperColumns(std::int32_t y) {
    runs_.clear();
    const std::int32_t width = job_.Width;
    std::int32_t x = placement_.FirstColumn();
    std::int32_t runStart = x > 0 && CarriedClass(y) == TPixelClass::Copper ? 0 : -1;
    auto cell = [&](std::int32_t c, TPixelClass cls) {
      if (cls == TPixelClass::Copper && runStart < 0) runStart = c;
      if (cls != TPixelClass::Copper && runStart >= 0) {
        runs_.push_back({runStart, c});
        runStart = -1;
      }
    };
    const TClassedPicture& picture = *picture_;
    const std::int32_t readable = y < picture.Height() ? std::min(width, picture.Width()) : 0;
    if (readable > x) {
      const TClassedRow row = picture.Row(y);
      while (x < readable) {
        const TPixelClass cls = row.At(x);
        cell(x, cls);
        x = row.RunEnd(x + 1, readable, cls);
      }
    }
    if (x < width) cell(x, outsideClass_);  // the cells from x on lie outside the picture
    if (runStart >= 0) runs_.push_back({runStart, width});
  }

  // Columns [From, To) lie over the cells [Width - To, Width - From).
  void MirrorRuns() {
    std::reverse(runs_.begin(), runs_.end());
    for (TCellRange& run : runs_) run = {job_.Width - run.To, job_.Width - run.From};
  }

  // ---- Planning a line ------------------------------------------------------

  bool IsRapidGap(std::int32_t cells) const {
    if (!options_.RapidGapMm) return false;
    const double mm = cells * job_.PitchX;
    return mm >= *options_.RapidGapMm && mm > 2 * options_.OverscanMm;
  }

  // segments_: the line from its first to its last worked cell (trimmed) or
  // across its whole width, left to right.
  void PlanLine() {
    segments_.clear();
    const std::int32_t end = options_.Trim ? runs_.back().To : job_.Width;
    std::int32_t at = options_.Trim ? runs_.front().From : 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      const TCellRange run = runs_[i];
      if (run.From > at) {
        const bool rapid = i > 0 && IsRapidGap(run.From - at);
        segments_.push_back({{at, run.From}, rapid ? TStretchKind::Rapid : TStretchKind::Free});
      }
      segments_.push_back({run, TStretchKind::Copper});
      at = run.To;
    }
    if (end > at) segments_.push_back({{at, end}, TStretchKind::Free});
  }

  // ---- Writing a line -------------------------------------------------------

  // The column edge a segment ends at in the direction of the line, and the
  // one it starts at.
  std::int32_t EndEdge(const TSegment& s) const { return forward_ ? s.Cells.To : s.Cells.From; }
  std::int32_t StartEdge(const TSegment& s) const { return forward_ ? s.Cells.From : s.Cells.To; }
  // Overscan before a stretch (-) and after it (+), in the line's direction.
  double Outward(double sign) const { return (forward_ ? sign : -sign) * options_.OverscanMm; }
  double EdgeMm(std::int32_t edge) const { return xo_ + edge * job_.PitchX; }
  bool Overscan() const { return options_.OverscanMm > 0; }

  void WriteLine(std::int32_t y) {
    const TSegment& first = forward_ ? segments_.front() : segments_.back();
    StartLine(StartEdge(first), y);
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      const TSegment& s = forward_ ? segments_[i] : segments_[segments_.size() - 1 - i];
      switch (s.Kind) {
        case TStretchKind::Copper: CopperTo(EndEdge(s)); break;
        case TStretchKind::Free: FreeTo(EndEdge(s)); break;
        case TStretchKind::Rapid: CrossGap(StartEdge(s), EndEdge(s)); break;
      }
    }
    const TSegment& last = forward_ ? segments_.back() : segments_.front();
    if (Overscan()) FreeToMm(EdgeMm(EndEdge(last)) + Outward(+1));
  }

  // A rapid to the line's first edge (less the overscan) at the line's Y.
  void StartLine(std::int32_t edge, std::int32_t y) {
    LaserOffForRapid();
    out_.Write("G00");
    WriteX(EdgeMm(edge) + Outward(-1));
    char yText[kFormatFixedMaxLength];
    out_.Write(" Y");
    out_.Write(std::string_view(yText, FormatFixedTo(yText, placement_.RowY(y), 2, '.')));
    out_.Write(rapidSuffix_);
    if (Overscan()) FreeTo(edge);
  }

  // Leaves the stretch at `from` (with its overscan), crosses by G0 and
  // enters the next one at `to`.
  void CrossGap(std::int32_t from, std::int32_t to) {
    if (Overscan()) FreeToMm(EdgeMm(from) + Outward(+1));
    LaserOffForRapid();
    if (!Overscan()) {
      rapidLines_.Write(out_, to);
      return;
    }
    out_.Write("G00");
    WriteX(EdgeMm(to) + Outward(-1));
    out_.Write(rapidSuffix_);
    FreeTo(to);
  }

  void WriteX(double x) {
    char xText[kFormatFixedMaxLength];
    out_.Write(" X");
    out_.Write(std::string_view(xText, FormatFixedTo(xText, x, 2, '.')));
  }

  void CopperTo(std::int32_t edge) {
    tool_.On(out_);
    copperLines_.Write(out_, edge);
  }

  void FreeTo(std::int32_t edge) {
    tool_.Off(out_);
    freeLines_.Write(out_, edge);
  }

  void FreeToMm(double x) {
    tool_.Off(out_);
    out_.Write("G01");
    WriteX(x);
    out_.Write(freeSuffix_);
  }


  // A firmware without a laser mode burns along G0 as well while the laser is on.
  void LaserOffForRapid() { tool_.Off(out_); }

  TProgramOutput& out_;
  const TGCodeJob& job_;
  const TRasterPathOptions& options_;
  const TRasterPathForm& form_;
  const std::shared_ptr<const TClassedPicture> picture_;
  const TPixelClass outsideClass_;
  const TPlacement placement_;
  const std::int32_t xo_;
  const std::string freeSuffix_;
  const std::string rapidSuffix_;
  // The moves to each column edge, made once: "G01 X<Xo + x * PitchX> S.. F..".
  const TColumnTexts copperLines_;
  const TColumnTexts freeLines_;
  const TColumnTexts rapidLines_;
  TToolSwitch tool_;
  std::vector<TCellRange> runs_;    // reused from line to line
  std::vector<TSegment> segments_;  // reused from line to line
  bool forward_ = true;
};

}  // namespace

void WritePathRaster(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                     const TRasterPathOptions& options, const TRasterPathForm& form, const TGCodeProgress& progress) {
  TPathRasterWriter(out, job, v, threshold, options, form).Write(progress);
}

}  // namespace leiterbahn
