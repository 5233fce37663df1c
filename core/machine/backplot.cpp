/*
 * Draws a program's back-plot from two replays of its moves. The survey sink first gathers the
 * bounds of all moves and of the worked ones, and the lowest and highest working power. The plot
 * sink then draws each move into a TBackplot with one byte per cell, over either the job's verify
 * frame widened by a margin or a frame fitted around the survey. The survey must come first,
 * because the plot's greys depend on its power range.
 */
#include "machine/backplot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "io/number_text.h"
#include "isolation/isolation_proof.h"
#include "job/isolation_values.h"
#include "job/placement.h"

namespace leiterbahn {

namespace {

constexpr double kOutlineMargin = 2;  // mm, as the generator's outline

class TSurveySink final : public TReplaySink {
 public:
  void Move(const TReplayMove& move) override {
    survey.All.Add(move.From);
    survey.All.Add(move.To);
    // Only the worked stretch, WorkFrom to WorkTo, widens Worked and the power range; travel and
    // worked moves alike widen All.
    if (!move.Working) return;
    survey.Worked.Add(move.WorkFrom);
    survey.Worked.Add(move.WorkTo);
    survey.MinPower = std::min(survey.MinPower, move.Power);
    survey.MaxPower = std::max(survey.MaxPower, move.Power);
  }
  TBackplotSurvey survey;
};

// Grey of a worked move: black unless the program works with more than one power.
std::uint8_t GreyOf(double power, const TBackplotSurvey& survey) {
  // One power only, no working move (MaxPower 0 is not above an infinite MinPower), or a power of
  // 0 or less each give black.
  if (!(survey.MaxPower > survey.MinPower) || power <= 0) return 0;
  const double share = std::clamp(power / survey.MaxPower, 0.0, 1.0);
  // Linear from black at the highest power to 200 at none: with MaxPower 1000, S500 gives share
  // 0.5 and grey 100, and S250 gives grey 150.
  return static_cast<std::uint8_t>(std::lround(200 * (1 - share)));
}

class TPlotSink final : public TReplaySink {
 public:
  TPlotSink(const TCellFrame& frame, const TBackplotSurvey& survey, bool withTravel, TPlotRows rows, double beam)
      : frame_(frame),
        survey_(survey),
        withTravel_(withTravel),
        yUpwards_(rows == TPlotRows::YUpwards),
        beam_(beam),
        plot_(frame.Columns, frame.Rows),
        // Cells only with a beam to draw at.
        stripes_(beam > 0 ? frame.Columns : 0, beam > 0 ? frame.Rows : 0, beam, 0, {frame.PitchX, frame.PitchY}) {}

  void Move(const TReplayMove& move) override {
    // With a beam, working moves only mark stripes; their cells are painted black in TakePlot,
    // whatever their power.
    if (move.Working && beam_ > 0) {
      stripes_.Mark({FrameMm(move.WorkFrom), FrameMm(move.WorkTo)});
      return;
    }
    if (!move.Working && !withTravel_) return;
    const std::uint8_t grey = move.Working ? GreyOf(move.Power, survey_) : 0;
    const TReplayPosition& from = move.Working ? move.WorkFrom : move.From;
    const TReplayPosition& to = move.Working ? move.WorkTo : move.To;
    VisitMoveCells(frame_, from, to, [&](std::int32_t frameRow, std::int32_t first, std::int32_t last) {
      // Flips rows for an upright board: with 10 rows, frame row 0, the lowest Y, becomes plot row
      // 9.
      const std::int32_t row = yUpwards_ ? frame_.Rows - 1 - frameRow : frameRow;
      if (move.Working) {
        plot_.Work(row, first, last, grey);
      } else {
        plot_.Travel(row, first, last);
      }
    });
  }

  // Call this once, after the replay: it paints the stripes, then moves the plot out of the sink.
  TBackplot TakePlot() {
    if (beam_ > 0) DrawStripes(stripes_);
    return std::move(plot_);
  }

 private:
  // The frame in the proof's picture coordinates: cell (i, j)'s centre at
  // ((i + 1/2) * PitchX, (j + 1/2) * PitchY), as the frame's column i spans
  // X0 + i * PitchX ... and its row j lies at Y0 + j * PitchY.
  TPicturePoint FrameMm(const TReplayPosition& p) const {
    return {p.X - frame_.X0, p.Y - frame_.Y0 + frame_.PitchY / 2};
  }

  void DrawStripes(const TWorkedCells& worked) {
    for (std::int32_t frameRow = 0; frameRow < frame_.Rows; ++frameRow) {
      const std::int32_t row = yUpwards_ ? frame_.Rows - 1 - frameRow : frameRow;
      // Each row alternates runs: skip the unworked run, paint the worked run c ... end - 1 black,
      // and repeat. The test against Columns keeps RunEnd from being asked for a start past the
      // row.
      for (std::int32_t c = worked.RunEnd(0, frameRow, false); c < frame_.Columns;) {
        const std::int32_t end = worked.RunEnd(c, frameRow, true);
        plot_.Work(row, c, end - 1, 0);
        c = end < frame_.Columns ? worked.RunEnd(end, frameRow, false) : end;
      }
    }
  }

  const TCellFrame& frame_;
  const TBackplotSurvey& survey_;
  const bool withTravel_;
  const bool yUpwards_;
  const double beam_;
  TBackplot plot_;
  TWorkedCells stripes_;  // the cells the working moves cover, with a beam
};

// The margin in whole cells, one more than 2 mm needs: at a pitch of 0.25 mm, ceil(8) + 1 = 9.
std::int32_t PlotMarginCells(double pitch) { return static_cast<std::int32_t>(std::ceil(kOutlineMargin / pitch)) + 1; }

}  // namespace

void TBackplotSurvey::TBounds::Add(const TReplayPosition& p) {
  MinX = std::min(MinX, p.X);
  MinY = std::min(MinY, p.Y);
  MaxX = std::max(MaxX, p.X);
  MaxY = std::max(MaxY, p.Y);
}

TBackplotSurvey SurveyProgram(const TReplayRun& replay) {
  TSurveySink sink;
  replay(sink);
  return sink.survey;
}

TCellFrame BackplotFrameOf(const TGCodeJob& job) {
  TCellFrame frame = VerifyFrameOf(job);
  const std::int32_t marginX = PlotMarginCells(frame.PitchX);
  const std::int32_t marginY = PlotMarginCells(frame.PitchY);
  // Shifting by whole cells keeps the verify cells on their grid: at 0.25 mm, X0 moves 2.25 mm and
  // Columns grows by 18.
  frame.X0 -= marginX * frame.PitchX;
  frame.Y0 -= marginY * frame.PitchY;
  frame.Columns += 2 * marginX;
  frame.Rows += 2 * marginY;
  return frame;
}

TPlotRows BackplotRowsOf(const TGCodeJob& job) {
  return PlacementOf(job).Upright() ? TPlotRows::YUpwards : TPlotRows::YDownwards;
}

TCellFrame BackplotFrameAround(const TBackplotSurvey& survey, double pitch, bool withTravel) {
  if (!(pitch > 0) || !std::isfinite(pitch))
    throw EBackplotError("Der Zellabstand muss größer als 0 mm sein");
  const TBackplotSurvey::TBounds& bounds = withTravel ? survey.All : survey.Worked;
  // A program that works, or moves, nowhere still gets a frame of one cell at the origin.
  if (bounds.Empty()) return TCellFrame{0, 0, pitch, pitch, 1, 1};
  // The counts are taken in doubles, so a huge span is caught before any int32 cast: a 10 mm span
  // at 0.5 mm gives ceil(14 / 0.5) + 1 = 29 columns.
  const double columns = std::ceil((bounds.MaxX - bounds.MinX + 2 * kOutlineMargin) / pitch) + 1;
  const double rows = std::ceil((bounds.MaxY - bounds.MinY + 2 * kOutlineMargin) / pitch) + 1;
  // Written as !(<=) so that a NaN count is refused too; within the limit, each count is at most
  // 2^28 and fits int32.
  if (!(columns * rows <= static_cast<double>(kMaxBackplotCells)))
    throw EBackplotError("Die Rückzeichnung hätte " + FormatFixed(columns, 0, '.') + " x " + FormatFixed(rows, 0, '.') +
                         " Zellen, mehr als " + std::to_string(kMaxBackplotCells) +
                         "; bitte mit --pitch einen größeren Zellabstand wählen");
  return TCellFrame{bounds.MinX - kOutlineMargin, bounds.MinY - kOutlineMargin, pitch, pitch,
                    static_cast<std::int32_t>(columns), static_cast<std::int32_t>(rows)};
}

// Negative sizes clamp to 0, and the product is taken in size_t, not int32.
TBackplot::TBackplot(std::int32_t columns, std::int32_t rows)
    : width_(std::max(columns, 0)),
      height_(std::max(rows, 0)),
      cells_(AllocatePixelMemory<std::uint8_t>(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_))) {}

TPixel TBackplot::PixelOf(std::uint8_t cell) {
  if (cell == kPaper) return TPixel::White();
  if (cell == kTravel) return kBackplotTravel;
  // Each value from kWorked up is a worked cell whose grey is the value less kWorked, so cell 102
  // is grey 100.
  const auto grey = static_cast<std::uint8_t>(cell - kWorked);
  return TPixel::FromRgb(grey, grey, grey);
}

void TBackplot::RowPixels(std::int32_t y, std::uint8_t* into) const {
  // The pixel of each of the 256 cell values, made once.
  static const std::array<TPixel, 256> pixels = [] {
    std::array<TPixel, 256> table;
    for (std::size_t cell = 0; cell < table.size(); ++cell) table[cell] = PixelOf(static_cast<std::uint8_t>(cell));
    return table;
  }();
  const std::uint8_t* cells = cells_.get() + Index(0, y);
  // The buffer must hold Width() times BytesPerPixel bytes, written blue, green, red.
  for (std::int32_t x = 0; x < width_; ++x, into += TBitmap24::BytesPerPixel) {
    const TPixel pixel = pixels[cells[x]];
    into[0] = pixel.Blue;
    into[1] = pixel.Green;
    into[2] = pixel.Red;
  }
}

// The strongest pass shows: a lighter grey never covers a darker one.
void TBackplot::Work(std::int32_t row, std::int32_t first, std::int32_t last, std::uint8_t grey) {
  // GreyOf keeps grey within 0 ... 200, so the stored value is at most 202.
  const auto worked = static_cast<std::uint8_t>(kWorked + grey);
  std::uint8_t* cells = cells_.get() + Index(0, row);
  // A cell at 2 + 100 takes a pass of grey 50 as 52, then keeps 52 against a later pass of grey
  // 100.
  for (std::int32_t c = first; c <= last; ++c)
    if (cells[c] < kWorked || cells[c] > worked) cells[c] = worked;
}

void TBackplot::Travel(std::int32_t row, std::int32_t first, std::int32_t last) {
  // Marks paper only, so travel never covers a worked cell, while a later working pass does cover
  // travel.
  std::uint8_t* cells = cells_.get() + Index(0, row);
  for (std::int32_t c = first; c <= last; ++c)
    if (cells[c] == kPaper) cells[c] = kTravel;
}

// Only jobs that ask for rings plot at a beam width; every other job plots by the move rule.
double BackplotBeamOf(const TGCodeJob& job) { return AsksForRings(job) ? IsolationValuesOf(job).Beam : 0; }

TBackplot DrawBackplot(const TReplayRun& replay, const TCellFrame& frame, const TBackplotSurvey& survey,
                       bool withTravel, TPlotRows rows, double beam) {
  // A second replay of the same run the survey took; frame and survey are held by reference for as
  // long as the sink lives.
  TPlotSink sink(frame, survey, withTravel, rows, beam);
  replay(sink);
  return sink.TakePlot();
}

}  // namespace leiterbahn
