// The back-plot: a picture of what a program works, one pixel per cell of a
// frame (the picture's pitch, or one chosen for a program without picture),
// white paper, worked cells black (grey by power where the program's S
// varies: the lower the power, the lighter), and on request the travel
// moves in light blue. The plot of a board looks like its picture: for the
// classic program, which works the picture's top row at the lowest Y, the
// rows run with Y downwards, as do those of a plot without picture; for a
// profile, which lays the board upright (placement.h), with Y upwards, as
// the board is seen from above. The plot keeps a
// byte per cell, a third of its 24-bit picture, and gives its pixels a row
// at a time, as a file writer takes them.
//
//   TBackplotSurvey survey = SurveyProgram(run);              // one replay
//   TCellFrame frame = BackplotFrameOf(job);                  // or BackplotFrameAround(survey, 0.1, false)
//   TBackplot plot = DrawBackplot(run, frame, survey, true, BackplotRowsOf(job));  // a second replay draws
//   plot.RowPixels(y, row);                                   // plot.Width() pixels: blue, green, red
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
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

// Which way the plot's rows run: row 0 at the frame's lowest Y or its highest.
enum class TPlotRows { YDownwards, YUpwards };

// The rows of the job's picture as the picture shows them.
TPlotRows BackplotRowsOf(const TGCodeJob& job);

// A frame at the given pitch around what the program works (and travels,
// when withTravel), with 2 mm to spare. Throws EBackplotError for a pitch
// that is not above 0 and for a picture of more than kMaxBackplotCells.
TCellFrame BackplotFrameAround(const TBackplotSurvey& survey, double pitch, bool withTravel);

// 2^28 cells, 256 MiB of plot at a byte per cell, as large as the largest
// picture's: a program of a few bytes can frame no larger one.
inline constexpr std::uint64_t kMaxBackplotCells = std::uint64_t{1} << 28;

class EBackplotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The plot's cells, a byte each: paper, travel, or worked with the grey of
// its strongest pass.
class TBackplot {
 public:
  // Columns x rows of paper; throws std::bad_alloc when the memory cannot be had.
  TBackplot(std::int32_t columns, std::int32_t rows);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // The pixel of a cell inside the plot.
  TPixel Pixel(std::int32_t x, std::int32_t y) const { return PixelOf(Cell(x, y)); }
  // Row y as Width() pixels of three bytes (blue, green, red).
  void RowPixels(std::int32_t y, std::uint8_t* into) const;

  // Cells first ... last of a row, inside the plot: a working pass of the
  // grey (0 black ... 200) shows where no darker one has; travel only on paper.
  void Work(std::int32_t row, std::int32_t first, std::int32_t last, std::uint8_t grey);
  void Travel(std::int32_t row, std::int32_t first, std::int32_t last);

 private:
  // Paper is 0, the memory as it comes, so that cells never drawn are never touched.
  static constexpr std::uint8_t kPaper = 0;
  static constexpr std::uint8_t kTravel = 1;
  static constexpr std::uint8_t kWorked = 2;  // kWorked + grey
  static TPixel PixelOf(std::uint8_t cell);
  std::uint8_t Cell(std::int32_t x, std::int32_t y) const { return cells_[Index(x, y)]; }
  std::size_t Index(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::unique_ptr<std::uint8_t[], TPixelDeleter> cells_;
};

// With a beam above 0 (an isolation job's "Strahlbreite:") the working moves
// show at their width: a cell worked where the stripe of beam width around
// a move covers its centre, as the check of rings counts it
// (isolation/isolation_proof.h), in black; else by the move rule of
// cell_frame.h.
TBackplot DrawBackplot(const TReplayRun& replay, const TCellFrame& frame, const TBackplotSurvey& survey,
                       bool withTravel, TPlotRows rows = TPlotRows::YDownwards, double beam = 0);

// The beam an isolation job's plot draws its moves with; 0 for a raster job.
double BackplotBeamOf(const TGCodeJob& job);

}  // namespace leiterbahn
