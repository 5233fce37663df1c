// Walks a band plan (band_plan.h) in the order a writer writes it: before
// each band one travel (G0, laser off) from where the machine stands, the
// first from the plan's start cell, then the band's strokes, one per line, each the
// other way than the one before. Between two strokes of a band the machine
// steps from the end of one to the start of the next. The strokes are read
// from the picture as they are handed out: a band along X finds each row's
// run from the run before it (the only one touching it), a band along Y
// gathers its columns' rows once as it starts.
//
//   TBandStrokes strokes(classes, plan);
//   TPlanStep step;
//   while (strokes.Next(step))
//     if (step.Kind == TPlanStep::TKind::Stroke) Burn(step.Stroke.Start(), step.Stroke.End());
//
// Memory: the cursor holds 8 bytes per column of the plan's widest band
// along Y, taken once; it takes nothing per band, line or cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/classed_picture.h"
#include "raster/band_plan.h"

namespace leiterbahn {

// The cells of one line of a band, worked from Start() to End(); with
// bridges (band_plan_bridges.h) a bridged run, whose free gaps the writer
// crosses with the beam off.
struct TStroke {
  TScanAxis Axis = TScanAxis::X;
  std::int32_t Line = 0;  // the row (along X) or the column (along Y)
  TCellRun Cells;         // columns (along X) or rows (along Y)
  bool Forward = true;    // towards higher columns or rows

  TCell Start() const { return At(Forward ? Cells.From : Cells.To - 1); }
  TCell End() const { return At(Forward ? Cells.To - 1 : Cells.From); }

 private:
  TCell At(std::int32_t along) const { return Axis == TScanAxis::X ? TCell{along, Line} : TCell{Line, along}; }
};

struct TPlanStep {
  enum class TKind : std::uint8_t { Travel, Stroke };
  TKind Kind = TKind::Travel;
  TCell From;      // a travel's start and end cells
  TCell To;
  TStroke Stroke;  // a stroke
};

class TBandStrokes {
 public:
  // classes and plan (made from classes) are the caller's, kept while this is used.
  TBandStrokes(const TClassedPicture& classes, const TBandPlan& plan);

  // The next step into step; false after the last.
  bool Next(TPlanStep& step);

 private:
  void StartBand(const TBand& band);
  void GatherColumns(const TBand& band);
  TStroke StrokeOf(const TBand& band);

  const TClassedPicture& classes_;
  const TBandPlan& plan_;
  std::size_t band_ = 0;          // the band in hand
  std::int32_t line_ = 0;         // its lines worked so far
  bool travelled_ = false;        // the travel to it is handed out
  TCell at_;                      // where the machine stands
  TCellRun rowRun_;               // along X: the last worked row's run
  std::vector<TCellRun> columns_; // along Y: each column's rows, from the band's first column
};

}  // namespace leiterbahn
