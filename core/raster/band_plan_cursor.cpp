#include "raster/band_plan_cursor.h"

#include <algorithm>

namespace leiterbahn {

TBandStrokes::TBandStrokes(const TClassedPicture& classes, const TBandPlan& plan)
    : classes_(classes), plan_(plan), at_(plan.Start), columns_(static_cast<std::size_t>(plan.WidestColumnBand)) {}

bool TBandStrokes::Next(TPlanStep& step) {
  if (band_ == plan_.Bands.size()) return false;
  const TBand& band = plan_.Bands[band_];
  if (!travelled_) {
    step.Kind = TPlanStep::TKind::Travel;
    step.From = at_;
    step.To = at_ = band.Entry();
    travelled_ = true;
    StartBand(band);
    return true;
  }
  step.Kind = TPlanStep::TKind::Stroke;
  step.Stroke = StrokeOf(band);
  at_ = step.Stroke.End();
  if (++line_ == band.Lines()) {
    ++band_;
    travelled_ = false;
  }
  return true;
}

void TBandStrokes::StartBand(const TBand& band) {
  line_ = 0;
  if (band.Axis == TScanAxis::Y) GatherColumns(band);
}

// Each column's rows: a column's first row is the row whose run first
// reaches it (the runs seen so far cover one stretch of columns, as each
// touches the one before), and its rows end where a run no longer covers
// it; each column of a band along Y is one run, so each ends once.
void TBandStrokes::GatherColumns(const TBand& band) {
  const std::int32_t first = band.FirstColumn;
  const auto column = [&](std::int32_t x) -> TCellRun& { return columns_[static_cast<std::size_t>(x - first)]; };
  TCellRun run = band.FirstRowRun;
  TCellRun covered = run;
  for (std::int32_t x = run.From; x < run.To; ++x) column(x).From = band.FirstRow;
  for (std::int32_t y = band.FirstRow + 1; y <= band.LastRow; ++y) {
    const TCellRun next = TouchingRun(classes_.Row(y), plan_.Width, run, plan_.BridgeCells);
    for (std::int32_t x = next.From; x < covered.From; ++x) column(x).From = y;
    for (std::int32_t x = covered.To; x < next.To; ++x) column(x).From = y;
    covered = {std::min(covered.From, next.From), std::max(covered.To, next.To)};
    for (std::int32_t x = run.From; x < std::min(run.To, next.From); ++x) column(x).To = y;
    for (std::int32_t x = std::max(run.From, next.To); x < run.To; ++x) column(x).To = y;
    run = next;
  }
  for (std::int32_t x = run.From; x < run.To; ++x) column(x).To = band.LastRow + 1;
}

TStroke TBandStrokes::StrokeOf(const TBand& band) {
  TStroke stroke;
  stroke.Axis = band.Axis;
  stroke.Forward = band.FirstLineForward == (line_ % 2 == 0);
  if (band.Axis == TScanAxis::Y) {
    stroke.Line = band.FromLastLine ? band.LastColumn - line_ : band.FirstColumn + line_;
    stroke.Cells = columns_[static_cast<std::size_t>(stroke.Line - band.FirstColumn)];
    return stroke;
  }
  stroke.Line = band.FromLastLine ? band.LastRow - line_ : band.FirstRow + line_;
  if (line_ == 0)
    rowRun_ = band.FromLastLine ? band.LastRowRun : band.FirstRowRun;
  else
    rowRun_ = TouchingRun(classes_.Row(stroke.Line), plan_.Width, rowRun_, plan_.BridgeCells);
  stroke.Cells = rowRun_;
  return stroke;
}

}  // namespace leiterbahn
