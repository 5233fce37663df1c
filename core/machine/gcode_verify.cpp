/*
 * Checks a G-code program against the picture it was generated from. A first replay marks every
 * frame cell that a working move covers, leaving out moves that lie on the outline. The frame is
 * the picture plus a margin on each side. Row by row, these worked cells are compared with the
 * cells the picture's copper asks for, and each run where they differ becomes a deviation. When
 * any are listed, a second replay finds the program line for each. The deviations are then turned
 * into the picture's rows and columns and written as German text with notes.
 */
#include "machine/gcode_verify.h"

#include <algorithm>
#include <cmath>

#include "io/number_text.h"
#include "job/interval_job.h"

namespace leiterbahn {

namespace {

// Frame row j of target.Frame as the picture asks for it, into row 0 of
// expected: the classes of the picture row it shows where the picture has
// pixels, the class of white beyond, nothing in the margin.
void ExpectedRow(const TVerifyTarget& target, std::int32_t j, TCellBits& expected) {
  // expected is reused for every frame row, so it is cleared first; a margin row or a row past the
  // placement stays empty, and any cell worked there then differs.
  expected.ClearRow(0);
  const TPlacement& placement = target.Placement;
  const std::int32_t frameRow = j - target.MarginY;
  if (!target.Classes || frameRow < 0 || frameRow >= placement.FrameRows()) return;
  const TClassedPicture& picture = *target.Classes;
  const std::int32_t y = placement.RowOfFrameRow(frameRow);
  const std::int32_t width = placement.Width();
  // Columns first ... last of the picture, on the machine's cells.
  auto setColumns = [&](std::int32_t first, std::int32_t last) {
    // The placement may mirror the columns, so a can exceed b; min and max order the span, and
    // MarginX shifts picture cells to frame cells.
    const std::int32_t a = placement.CellOfColumn(first), b = placement.CellOfColumn(last);
    expected.SetSpan(0, std::min(a, b) + target.MarginX, std::max(a, b) + target.MarginX);
  };
  // Columns past the picture's width, and whole rows past its height, take the class of
  // target.Outside (below). For example, a picture 8 wide placed 10 wide reads columns 0 to 7 from
  // the row and sets 8 to 9 only when Outside is copper.
  const std::int32_t inside = y < picture.Height() ? std::min(picture.Width(), width) : 0;
  if (inside > 0) {
    const TClassedRow row = picture.Row(y);
    for (std::int32_t c = 0; c < inside;) {
      const TPixelClass runClass = row.At(c);
      // A span is set per run of one class, not per pixel; the run's end is searched from c + 1,
      // past its first pixel.
      const std::int32_t end = row.RunEnd(c + 1, inside, runClass);
      if (runClass == TPixelClass::Copper) setColumns(c, end - 1);
      c = end;
    }
  }
  if (inside < width && target.Outside == TPixelClass::Copper) setColumns(inside, width - 1);
}

// MarginCells turns this into whole cells: at a pitch of 0.25 mm the margin is 4 cells on each
// side.
constexpr double kMarginMm = 1;  // half the way to the outline
constexpr double kOutlineMm = 2;  // the outline's distance from the picture

// The outline's coordinates are written with two decimals.
constexpr double kOutlineTolerance = 0.006;

// The tolerance exceeds the 0.005 mm by which rounding to two decimals can move a coordinate.
bool Near(double a, double b) { return std::fabs(a - b) <= kOutlineTolerance; }
bool Between(double v, double a, double b) {
  return v >= std::min(a, b) - kOutlineTolerance && v <= std::max(a, b) + kOutlineTolerance;
}

// Both points on the straight piece from a to b.
bool OnPiece(const TReplayPosition& p, const TReplayPosition& q, double ax, double ay, double bx, double by) {
  // The distance from the line is the cross product over the piece's length. For example, a = (0,
  // 0), b = (10, 0) and a point at (5, 0.004) give 0.04 / 10 = 0.004, within the tolerance.
  const double dx = bx - ax, dy = by - ay;
  const double length = std::hypot(dx, dy);
  const auto on = [&](const TReplayPosition& point) {
    if (!Between(point.X, ax, bx) || !Between(point.Y, ay, by)) return false;
    // A piece of zero length cannot divide, so the point must simply be near a.
    if (length == 0) return Near(point.X, ax) && Near(point.Y, ay);
    return std::fabs((point.X - ax) * dy - (point.Y - ay) * dx) / length <= kOutlineTolerance;
  };
  return on(p) && on(q);
}

// Marks the cells the program works.
class TWorkedCells final : public TReplaySink {
 public:
  TWorkedCells(const TCellFrame& frame, const std::optional<TOutlinePath>& outline)
      : frame_(frame), outline_(outline), worked_(frame.Columns, frame.Rows) {}

  void Move(const TReplayMove& move) override {
    // Only the part of a move where the tool works is marked, and working moves along the outline
    // are skipped, so the comparison sees the raster's work alone.
    if (!move.Working || (outline_ && OnOutline(*outline_, move))) return;
    VisitMoveCells(frame_, move.WorkFrom, move.WorkTo, [this](std::int32_t row, std::int32_t first, std::int32_t last) {
      worked_.SetSpan(row, first, last);
    });
  }

  const TCellBits& Worked() const { return worked_; }

 private:
  // Both references point into the target that Verify holds for the sink's whole life.
  const TCellFrame& frame_;
  const std::optional<TOutlinePath>& outline_;
  TCellBits worked_;
};

// The second replay: the program line of the first move over each listed
// deviation's first cell (the raster segment, not the return that passes
// back over it), the working moves only where the program works it.
class TDeviationLines final : public TReplaySink {
 public:
  TDeviationLines(const TCellFrame& frame, std::vector<TDeviation>& deviations)
      : frame_(frame), deviations_(deviations) {}

  void Move(const TReplayMove& move) override {
    VisitMoveCells(frame_, move.From, move.To, [&](std::int32_t row, std::int32_t first, std::int32_t last) {
      for (TDeviation& d : deviations_) {
        // A deviation matches a move when its first column lies in the span the move covers on the
        // deviation's row.
        if (d.Row != row || d.FirstColumn < first || d.FirstColumn > last) continue;
        const bool programWorksIt = !d.ExpectedCopper;
        // 0 marks an unset line (program lines are 1-based), so the first matching move wins. A
        // cell expected as copper was left unworked, so any move over it, travel included, is
        // named; a cell expected free was worked, so only a working move is named.
        if (d.GCodeLine == 0 && (move.Working || !programWorksIt)) d.GCodeLine = move.LineNumber;
      }
    });
  }

 private:
  const TCellFrame& frame_;
  std::vector<TDeviation>& deviations_;
};

// The deviations of frame row `row` (of target.Frame), left to right on the machine.
void RowDeviations(const TCellBits& expected, const TCellBits& worked, std::int32_t row,
                   std::vector<TDeviation>& deviations) {
  const std::int32_t columns = expected.Columns();
  // Row 0 of expected is compared with row `row` of worked; a result of columns or more means no
  // difference is left.
  std::int32_t column = expected.FirstDifference(worked, 0, row, 0);
  while (column < columns) {
    const bool copper = expected.At(column, 0);
    std::int32_t last = column;
    while (last + 1 < columns && expected.At(last + 1, 0) == copper && worked.At(last + 1, row) != copper) ++last;
    deviations.push_back({row, column, last, copper, 0});
    column = last + 1 < columns ? expected.FirstDifference(worked, 0, row, last + 1) : columns;
  }
}

// Row by row in the order of the picture's rows and columns, from the top
// left: the rows of the frame bottom up for the classic placement, top
// down for the upright one, and a mirrored row from the right.
void CollectDeviations(const TVerifyTarget& target, const TCellBits& worked, TVerifyReport& report) {
  const std::int32_t rows = target.Frame.Rows;
  TCellBits expected(target.Frame.Columns, 1);
  std::vector<TDeviation> inRow;  // reused from row to row
  for (std::int32_t k = 0; k < rows; ++k) {
    // An upright placement walks the frame rows from the last down to the first.
    const std::int32_t row = target.Placement.Upright() ? rows - 1 - k : k;
    ExpectedRow(target, row, expected);
    inRow.clear();
    RowDeviations(expected, worked, row, inRow);
    // On a mirrored placement the machine's left-to-right order is the picture's right to left, so
    // the row's list is reversed.
    if (target.Placement.MirrorsX()) std::reverse(inRow.begin(), inRow.end());
    // Every deviation is counted, but only the first kMaxListed are kept; the report text names
    // the rest as a number.
    report.DeviationCount += inRow.size();
    for (std::size_t i = 0; i < inRow.size() && report.Deviations.size() < kMaxListed; ++i)
      report.Deviations.push_back(inRow[i]);
  }
}

// A deviation found in the frame's cells, in the picture's rows and columns.
void ToPictureCells(const TVerifyTarget& target, TDeviation& d) {
  const TPlacement& placement = target.Placement;
  // The margins are taken off first, so a deviation in the margin maps outside the picture, which
  // Outside then flags in the text.
  d.Row = placement.RowOfFrameRow(d.Row - target.MarginY);
  const std::int32_t a = placement.ColumnOfCell(d.FirstColumn - target.MarginX);
  const std::int32_t b = placement.ColumnOfCell(d.LastColumn - target.MarginX);
  d.FirstColumn = std::min(a, b);
  d.LastColumn = std::max(a, b);
}

std::string RangeText(std::int32_t first, std::int32_t last) {
  if (first == last) return "Spalte " + std::to_string(first);
  return "Spalten " + std::to_string(first) + "–" + std::to_string(last);
}

std::string Fixed2(double value) { return FormatFixed(value, 2, '.'); }

bool Outside(const TDeviation& d, const TCellFrame& picture) {
  return d.Row < 0 || d.Row >= picture.Rows || d.FirstColumn < 0 || d.LastColumn >= picture.Columns;
}

// The Y a picture row is checked at, as its frame row lies.
double CheckedY(const TVerifyTarget& target, std::int32_t row) {
  return target.Picture.Y0 + target.Placement.FrameRowOfRow(row) * target.Picture.PitchY;
}

// The program writes X and Y with two decimals; below twice that a cell's
// edge may be rounded past its middle.
constexpr double kRoundingLimit = 0.02;

}  // namespace

std::int32_t MarginCells(double pitch) {
  // A pitch of 0 or less gives no margin; the 1e6 cap keeps a tiny pitch from overflowing the
  // int32_t.
  return pitch > 0 ? static_cast<std::int32_t>(std::min(std::floor(kMarginMm / pitch), 1e6)) : 0;
}

std::optional<TOutlinePath> OutlinePathOf(const TGCodeJob& job) {
  if (!job.Outline) return std::nullopt;
  const TGCodeValues values = DeriveGCodeValues(job);
  const double x = values.Xo, y = values.Yo;
  // The outline starts at the corner (Xo, Yo) and runs 2 mm around the picture. For example, Xo =
  // 10 with 40 columns at 0.25 mm gives Left 8 and Right 22.
  return TOutlinePath{x, y, x - kOutlineMm, y - kOutlineMm, x + job.Width * job.PitchX + kOutlineMm,
                      y + job.Height * job.PitchY + kOutlineMm};
}

bool OnOutline(const TOutlinePath& o, const TReplayMove& move) {
  const TReplayPosition& p = move.WorkFrom;
  const TReplayPosition& q = move.WorkTo;
  // A move lies on the outline only when both its working ends lie on one piece: from the corner
  // to the bottom left, then the bottom, right, top and left sides.
  return OnPiece(p, q, o.CornerX, o.CornerY, o.Left, o.Bottom) || OnPiece(p, q, o.Left, o.Bottom, o.Right, o.Bottom) ||
         OnPiece(p, q, o.Right, o.Bottom, o.Right, o.Top) || OnPiece(p, q, o.Right, o.Top, o.Left, o.Top) ||
         OnPiece(p, q, o.Left, o.Top, o.Left, o.Bottom);
}

TCellFrame VerifyFrameOf(const TGCodeJob& job) {
  const TGCodeValues values = DeriveGCodeValues(job);
  const TPlacement placement = PlacementOf(job);
  return {static_cast<double>(values.Xo), placement.FrameY0(), job.PitchX, job.PitchY, placement.Width(),
          placement.FrameRows()};
}

TVerifyTarget VerifyTargetOf(const TGCodeJob& asked) {
  // A job that needs a line interval is checked as the job at that interval; IntervalText reports
  // what that changes.
  if (NeedsLineInterval(asked)) return VerifyTargetOf(AtLineInterval(asked));
  const TGCodeJob& job = asked;
  TVerifyTarget target;
  target.Interval = job.IntervalChange;
  target.Placement = PlacementOf(job);
  target.Picture = VerifyFrameOf(job);
  target.MarginX = MarginCells(job.PitchX);
  target.MarginY = MarginCells(job.PitchY);
  // The frame is the picture widened by the margin on each side. At a 0.25 mm pitch, X0 moves 1 mm
  // left and Columns grows by 8.
  target.Frame = target.Picture;
  target.Frame.X0 -= target.MarginX * job.PitchX;
  target.Frame.Y0 -= target.MarginY * job.PitchY;
  target.Frame.Columns += 2 * target.MarginX;
  target.Frame.Rows += 2 * target.MarginY;
  target.Outline = OutlinePathOf(job);
  const std::int32_t threshold = IntegerValue(job.ThresholdText);
  // Without picture columns, Classes stays empty; ExpectedRow then expects nothing, so every
  // worked cell is a deviation.
  if (target.Picture.Columns > 0) {
    target.Classes = job.Picture.ClassesAt(threshold);
    target.Outside = TPixelClassifier(threshold).Outside();
  }
  return target;
}

TVerifyReport Verify(const TReplayRun& replay, const TVerifyTarget& target) {
  TVerifyReport report;
  {
    // The block frees the worked cells before the second replay. A file replay therefore reads the
    // file twice when deviations are listed.
    TWorkedCells worked(target.Frame, target.Outline);
    report.Counts = replay(worked);
    CollectDeviations(target, worked.Worked(), report);
  }
  if (!report.Deviations.empty()) {
    TDeviationLines lines(target.Frame, report.Deviations);
    // The second replay writes GCodeLine into the listed deviations in place; it runs only when
    // some are listed.
    replay(lines);
  }
  // The conversion waits until after the second replay, because TDeviationLines matches in frame
  // cells.
  for (TDeviation& d : report.Deviations) ToPictureCells(target, d);
  return report;
}

TVerifyReport VerifyGCodeFile(const std::string& path, const TVerifyTarget& target, const TReplayOptions& options) {
  return Verify([&](TReplaySink& sink) { return ReplayGCodeFile(path, sink, options); }, target);
}

TVerifyReport VerifyGCode(std::string_view program, const TVerifyTarget& target, const TReplayOptions& options) {
  return Verify([&](TReplaySink& sink) { return ReplayGCode(program, sink, options); }, target);
}

namespace {

// What a line interval changes of the picture's own cells.
std::string IntervalText(const TVerifyTarget& target) {
  if (!target.Interval) return {};
  const TIntervalChange& change = *target.Interval;
  std::string mm = FormatFixed(change.IntervalMm, 3, '.');
  while (mm.back() == '0') mm.pop_back();
  if (mm.back() == '.') mm.pop_back();
  return "Zeilenabstand " + mm + " mm: geprüft gegen das Bild in Zellen von " + mm +
         " mm; von den Zellen des Bildes selbst weichen " + std::to_string(change.CopperLost + change.CopperGained) +
         " ab: " + std::to_string(change.CopperLost) + " Kupferzellen bleiben frei, " +
         std::to_string(change.CopperGained) + " freie Zellen werden bearbeitet\n";
}

}  // namespace

std::string VerifyReportText(const TVerifyReport& report, const TVerifyTarget& target) {
  const TCellFrame& frame = target.Picture;
  const bool classic = !target.Placement.Upright();
  const std::string checked = std::to_string(target.Placement.Lines()) + " Zeilen, " +
                              std::to_string(report.Counts.WorkedMoves) + " Segmente";
  const std::string end = ProgramEndText(report.Counts);
  if (report.Passed()) return "geprüft: " + checked + ", keine Abweichung\n" + end + IntervalText(target);

  std::string text = "geprüft: " + checked + ", " + std::to_string(report.DeviationCount) +
                     (report.DeviationCount == 1 ? " Abweichung" : " Abweichungen") + ":\n" + end;
  bool rowOne = false, neverRead = false;
  for (const TDeviation& d : report.Deviations) {
    text += "  Bildzeile " + std::to_string(d.Row) + " (Y" + Fixed2(CheckedY(target, d.Row)) + "), " +
            RangeText(d.FirstColumn, d.LastColumn) + (Outside(d, frame) ? " (außerhalb des Bildes)" : "") +
            ": erwartet " + (d.ExpectedCopper ? "Kupfer" : "frei") +
            ", bearbeitet " + (d.ExpectedCopper ? "nicht" : "ja") +
            (d.GCodeLine != 0 ? ", G-Code-Zeile " + std::to_string(d.GCodeLine) : ", von keiner Bewegung berührt") +
            "\n";
    // These two notes apply only to the classic placement; they are gathered over the listed
    // deviations and written once after the list.
    rowOne = rowOne || (classic && d.Row == 1);
    neverRead = neverRead || (classic && d.ExpectedCopper && (d.Row == 0 || d.FirstColumn == 0));
  }
  if (report.DeviationCount > report.Deviations.size())
    text += "  ... und " + std::to_string(report.DeviationCount - report.Deviations.size()) + " weitere\n";
  if (rowOne)
    text += "Hinweis: Bildzeile 1 fährt das Programm von dort ab, wo die Maschine vor dem Rasterblock steht "
            "(nach G28 im Nullpunkt, mit Umriss an dessen Ecke unten links, sonst bei X" + Fixed2(frame.X0) +
            " Y" + Fixed2(frame.Y0 + frame.PitchY) + "), und ihre Spalte 0 erhält die Art von Spalte 1. "
            "So arbeitet die Datei.\n";
  // With a cell below 0.02 mm, rounding X and Y to 0.01 mm can put a cell's edge past its middle.
  if (frame.PitchX < kRoundingLimit || frame.PitchY < kRoundingLimit)
    text += "Hinweis: Eine Zelle (" + FormatFixed(std::min(frame.PitchX, frame.PitchY), 5, '.') +
            " mm) ist kleiner als das Doppelte der 0.01 mm, auf die das Programm X und Y rundet; "
            "Lauf-Enden liegen dann bis zu einer Zelle daneben.\n";
  if (neverRead)
    text += "Hinweis: Bildzeile 0 und Spalte 0 liest das Programm nie; Kupfer dort bleibt unbearbeitet.\n";
  return text + IntervalText(target);
}

}  // namespace leiterbahn
