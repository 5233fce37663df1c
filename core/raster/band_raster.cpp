#include "raster/band_raster.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "io/number_text.h"
#include "job/placement.h"
#include "raster/band_plan.h"
#include "raster/band_plan_cursor.h"
#include "raster/column_texts.h"

namespace leiterbahn {

namespace {

struct TPointMm {
  double X = 0;
  double Y = 0;
};

// A stroke on the machine: where the laser goes on and off, and the unit
// vector of its direction.
struct TStrokeMm {
  TPointMm Start;
  TPointMm End;
  TPointMm Direction;
};

TPointMm Along(const TPointMm& p, const TPointMm& direction, double mm) {
  return {p.X + direction.X * mm, p.Y + direction.Y * mm};
}

// Two decimals round a coordinate by up to 0.005 mm; a stroke along Y ends
// a quarter cell inside its run, so two are enough while a quarter cell is
// more than that, with room for the doubles' own error.
int CoordinateDecimals(double pitchX, double pitchY) {
  constexpr double kTwoDecimalsError = 0.005;
  return std::min(pitchX, pitchY) / 4 - kTwoDecimalsError > 1e-9 ? 2 : 3;
}

// A coordinate as written and as a reader reads it back.
struct TCoordinateText {
  char Text[kFormatFixedMaxLength] = {};
  std::size_t Length = 0;
  double Value = 0;

  std::string_view View() const { return {Text, Length}; }
  bool operator==(const TCoordinateText& other) const { return View() == other.View(); }
};

TCoordinateText CoordinateText(double mm, int decimals) {
  TCoordinateText c;
  c.Length = FormatFixedTo(c.Text, mm, decimals, '.');
  c.Value = ValueOfFixed(c.View());
  return c;
}

// One kind of move ("G01 ... S255 F1200"), in three forms: X and Y, X
// alone, Y alone, each a line form whose numbers vary (line_follower.h).
class TMoveLines {
 public:
  TMoveLines(TProgramOutput& out, std::string command, std::string suffix)
      : command_(std::move(command)),
        suffix_(std::move(suffix) + "\r\n"),
        xy_(out.NewLineForm({.VariableX = true, .VariableY = true})),
        x_(out.NewLineForm({.VariableX = true})),
        y_(out.NewLineForm({.VariableY = true})) {}

  // Either coordinate may be left out, not both.
  void Write(TProgramOutput& out, const TCoordinateText* x, const TCoordinateText* y) const {
    std::string& line = line_;
    line.assign(command_);
    if (x != nullptr) line.append(" X").append(x->View());
    if (y != nullptr) line.append(" Y").append(y->View());
    line.append(suffix_);
    const TLineForm& form = x == nullptr ? y_ : (y == nullptr ? x_ : xy_);
    out.WriteFormLine(form, line, x != nullptr ? x->Value : 0, y != nullptr ? y->Value : 0);
  }

 private:
  std::string command_;
  std::string suffix_;
  TLineForm xy_;
  TLineForm x_;
  TLineForm y_;
  mutable std::string line_;  // reused from move to move
};

class TBandRasterWriter {
 public:
  TBandRasterWriter(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                    const TRasterPathOptions& options, const TRasterPathForm& form)
      : out_(out),
        options_(options),
        form_(form),
        picture_(job.Picture.ClassesAt(threshold)),
        placement_(PlacementOf(job)),
        height_(job.Height),
        decimals_(CoordinateDecimals(job.PitchX, job.PitchY)),
        copper_(out, "G01", (form.InlinePower ? " S" + form.Power : "") + " F" + v.FeedLaser),
        free_(out, "G01", (form.InlinePower ? " S0" : "") + std::string(" F") + v.FeedLaser),
        rapid_(out, "G00", (form.InlinePower ? " S0" : "") + std::string(" F") + v.FeedRapid),
        tool_(out, v.CopperCommand, v.FreeCommand, form.InlinePower) {}

  void Write(const TGCodeProgress& progress) {
    const TClassedPicture& picture = *picture_;
    const TBandPlan plan =
        PlanBands(picture, {.PitchX = placement_.PitchX(), .PitchY = placement_.PitchY()}, StartCell());
    const auto bands = static_cast<std::int64_t>(plan.Bands.size());
    TBandStrokes strokes(picture, plan);
    std::int64_t band = 0;
    bool afterTravel = false;
    for (TPlanStep step; strokes.Next(step);) {
      if (step.Kind == TPlanStep::TKind::Travel) {
        ProgressTo(1 + static_cast<std::int32_t>(band++ * height_ / bands), progress);
        afterTravel = true;
        continue;
      }
      WriteStroke(StrokeOnMachine(step.Stroke), afterTravel);
      afterTravel = false;
    }
    ProgressTo(height_, progress);
    if (form_.OffAtEnd) tool_.Off(out_);
  }

 private:
  // ---- Where the cells lie ----------------------------------------------------

  // The machine's bottom left cell, where the machine stands after the
  // header or the outline, in picture cells.
  TCell StartCell() const { return {placement_.ColumnOfCell(0), placement_.RowOfLine(0)}; }

  // The X of edge e of the picture's columns (between columns e - 1 and e).
  double ColumnEdgeX(std::int32_t e) const {
    return placement_.EdgeX(placement_.MirrorsX() ? placement_.Width() - e : e);
  }

  TStrokeMm StrokeOnMachine(const TStroke& s) const {
    if (s.Axis == TScanAxis::X) {
      const double y = placement_.RowY(s.Line);
      const double from = ColumnEdgeX(s.Forward ? s.Cells.From : s.Cells.To);
      const double to = ColumnEdgeX(s.Forward ? s.Cells.To : s.Cells.From);
      return {{from, y}, {to, y}, {to > from ? 1.0 : -1.0, 0}};
    }
    const double x = (placement_.CellLeftX(s.Line) + placement_.CellRightX(s.Line)) / 2;
    const std::int32_t first = s.Forward ? s.Cells.From : s.Cells.To - 1;
    const std::int32_t last = s.Forward ? s.Cells.To - 1 : s.Cells.From;
    const double downRows = placement_.RowY(1) > placement_.RowY(0) ? 1.0 : -1.0;  // Y towards higher rows
    const double d = s.Forward ? downRows : -downRows;
    const double quarter = placement_.PitchY() / 4;
    return {{x, placement_.RowY(first) - d * quarter}, {x, placement_.RowY(last) + d * quarter}, {0, d}};
  }

  // ---- Writing a stroke -------------------------------------------------------

  void WriteStroke(const TStrokeMm& stroke, bool afterTravel) {
    const double overscan = options_.OverscanMm;
    const TPointMm approach = Along(stroke.Start, stroke.Direction, -overscan);
    tool_.Off(out_);
    if (afterTravel) MoveTo(rapid_, approach);
    else StepTo(approach);
    if (overscan > 0) MoveTo(free_, stroke.Start);
    tool_.On(out_);
    MoveTo(copper_, stroke.End);
    if (overscan > 0) {
      tool_.Off(out_);
      MoveTo(free_, Along(stroke.End, stroke.Direction, overscan));
    }
  }

  // From one line of a band to the next, as a row crosses a free gap.
  void StepTo(const TPointMm& p) {
    const double mm = std::hypot(p.X - at_.X, p.Y - at_.Y);
    MoveTo(options_.RapidGapMm && mm >= *options_.RapidGapMm ? rapid_ : free_, p);
  }

  // A coordinate that reads as it stands is left out; a move to where the
  // machine stands is no move. A coordinate equal to the last one written
  // keeps its text, unformatted (about 5 % of a board's conversion).
  void MoveTo(const TMoveLines& lines, const TPointMm& p) {
    const bool sameX = placed_ && p.X == writtenAt_.X;
    const bool sameY = placed_ && p.Y == writtenAt_.Y;
    at_ = p;
    if (sameX && sameY) return;
    const TCoordinateText x = sameX ? x_ : CoordinateText(p.X, decimals_);
    const TCoordinateText y = sameY ? y_ : CoordinateText(p.Y, decimals_);
    const bool newX = !placed_ || !(x == x_);
    const bool newY = !placed_ || !(y == y_);
    if (!newX && !newY) return;
    lines.Write(out_, newX ? &x : nullptr, newY ? &y : nullptr);
    x_ = x;
    y_ = y;
    writtenAt_ = p;
    placed_ = true;
  }


  void ProgressTo(std::int32_t line, const TGCodeProgress& progress) {
    while (reported_ < line) {
      ++reported_;
      if (progress) progress(reported_);
    }
  }

  TProgramOutput& out_;
  const TRasterPathOptions& options_;
  const TRasterPathForm& form_;
  const std::shared_ptr<const TClassedPicture> picture_;
  const TPlacement placement_;
  const std::int32_t height_;
  const int decimals_;
  const TMoveLines copper_;
  const TMoveLines free_;
  const TMoveLines rapid_;
  TToolSwitch tool_;
  TPointMm at_;          // where the last move ends
  TCoordinateText x_;    // the coordinates last written
  TCoordinateText y_;
  TPointMm writtenAt_;   // and the point they were written for
  bool placed_ = false;  // a move is written
  std::int32_t reported_ = 0;
};

bool ScansItsPicture(const TGCodeJob& job, std::int32_t threshold) {
  const std::shared_ptr<const TClassedPicture> classes = job.Picture.ClassesAt(threshold);
  return classes->Width() == job.Width && classes->Height() == job.Height && job.Width > 0 && job.Height > 0;
}

}  // namespace

void WriteBandRaster(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                     const TRasterPathOptions& options, const TRasterPathForm& form, const TGCodeProgress& progress) {
  if (!ScansItsPicture(job, threshold)) {
    WritePathRaster(out, job, v, threshold, options, form, progress);
    return;
  }
  TBandRasterWriter(out, job, v, threshold, options, form).Write(progress);
}

}  // namespace leiterbahn
