// The back-plot: a picture of what a program works, one pixel per cell of a
// frame (the picture's pitch, or one chosen for a program without picture),
// white paper, worked cells black (grey by power where the program's S
// varies: the lower the power, the lighter), and on request the travel
// moves in light blue. Rows run with Y downwards, as the picture's lines do,
// so that the back-plot of a board looks like its picture.
//
//   TBackplotSurvey survey = SurveyProgram(run);              // one replay
//   TCellFrame frame = BackplotFrameOf(job);                  // or BackplotFrameAround(survey, 0.1, false)
//   TBitmap24 plot = DrawBackplot(run, frame, survey, true);  // a second replay draws
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "picture/bitmap24.h"
#include "machine/cell_frame.h"
#include "job/gcode_job.h"
#include "machine/gcode_verify.h"

namespace leiterbahn {

inline constexpr TPixel kBackplotTravel = TPixel::FromRgb(150, 190, 255);

// Where a program's moves lie and which powers it works with.
struct TBackplotSurvey {
  struct TBounds {
    double MinX = std::numeric_limits<double>::infinity(), MinY = MinX;
    double MaxX = -std::numeric_limits<double>::infinity(), MaxY = MaxX;
    bool Empty() const { return !(MinX <= MaxX); }
    void Add(const TReplayPosition& p);
  };
  TBounds Worked;
  TBounds All;  // travel included
  double MinPower = std::numeric_limits<double>::infinity();
  double MaxPower = 0;
};

TBackplotSurvey SurveyProgram(const TReplayRun& replay);

// The frame of the job's picture: its cells where --verify places them,
// with the outline's 2 mm margin (and one cell more) on every side.
TCellFrame BackplotFrameOf(const TGCodeJob& job);

// A frame at the given pitch around what the program works (and travels,
// when withTravel), with 2 mm to spare. Throws EBackplotError for a pitch
// that is not above 0 and for a picture of more than kMaxBackplotCells.
TCellFrame BackplotFrameAround(const TBackplotSurvey& survey, double pitch, bool withTravel);

inline constexpr std::uint64_t kMaxBackplotCells = std::uint64_t{1} << 28;

class EBackplotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

TBitmap24 DrawBackplot(const TReplayRun& replay, const TCellFrame& frame, const TBackplotSurvey& survey,
                       bool withTravel);

}  // namespace leiterbahn
