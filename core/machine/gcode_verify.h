// The check that a program works exactly the cells its picture asks for.
// The cells are placed where the job's placement lays them (placement.h),
// and a cell is expected worked where the pixel rule classes it as copper.
// For the classic program the rows 0 ... Height are checked (row Height
// lies below the picture and reads white), so what it never works shows
// too: row 0 and column 0, which it never reads, and row 1, which it works
// wherever the machine stands before the raster block (home after G28, the
// outline's corner). For a profile the rows 0 ... Height - 1 are checked,
// upright and mirrored as the placement says. Around the picture a margin
// of 1 mm is checked as well, where nothing is expected: a run that reaches
// past the picture is a deviation too. The outline, 2 mm outside, and the
// way to it from the picture's corner are the program's own and not
// checked, however large a cell (at a low resolution a cell's band reaches
// them).
//
//   TVerifyTarget target = VerifyTargetOf(job);
//   TVerifyReport report = VerifyGCodeFile(job.OutputFileName, target, {});
//   std::puts(VerifyReportText(report, target).c_str());   // "geprüft: ..."
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "job/gcode_job.h"
#include "job/placement.h"
#include "machine/cell_frame.h"
#include "machine/gcode_replay.h"
#include "picture/classed_picture.h"

namespace leiterbahn {

// The outline the generator writes: the rectangle 2 mm around the picture
// and the way to its corner from the picture's, in machine mm.
struct TOutlinePath {
  double CornerX = 0, CornerY = 0;  // where the machine stands before it (Xo, Yo)
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
};

// The job's outline, none when it writes none.
std::optional<TOutlinePath> OutlinePathOf(const TGCodeJob& job);

// The worked part of the move lies on the outline's way.
bool OnOutline(const TOutlinePath& outline, const TReplayMove& move);

// The margin around the picture that the checks cover, cells of the pitch.
std::int32_t MarginCells(double pitch);

struct TVerifyTarget {
  TPlacement Placement;      // where the picture's cells lie
  TCellFrame Picture;        // the picture's cells: VerifyFrameOf(job)
  std::int32_t MarginX = 0;  // cells of the margin left and right of them
  std::int32_t MarginY = 0;  // above and below
  TCellFrame Frame;          // the cells checked: the picture's and the margin
  // The picture's classes, read where the cells ask for them (white outside
  // the picture, as the generator reads it); none for a picture without columns.
  std::shared_ptr<const TClassedPicture> Classes;
  TPixelClass Outside = TPixelClass::Free;
  // With a line interval, the picture checked is the resampled one, and
  // this says how many of the picture's own cells it changes.
  std::optional<TIntervalChange> Interval;
  std::optional<TOutlinePath> Outline;
};

// Where the job's cells lie: Xo and Yo as the generator reads them, its
// pitches, Width columns and the placement's frame rows (Height + 1 for the
// classic program, Height for a profile), Y rising.
TCellFrame VerifyFrameOf(const TGCodeJob& job);

// The job's cells: its placement, its threshold and its picture, at the
// job's line interval when it asks for one (interval_job.h).
TVerifyTarget VerifyTargetOf(const TGCodeJob& job);

// A run of neighbouring cells in one row that the program works otherwise
// than the picture asks, in the picture's rows and columns as the user sees
// the picture (row 0 at the top; below 0, or from Width and beyond the
// checked rows, in the margin).
struct TDeviation {
  std::int32_t Row = 0;
  std::int32_t FirstColumn = 0;
  std::int32_t LastColumn = 0;
  bool ExpectedCopper = false;  // the picture asks for copper; the program leaves it (or the reverse)
  // The program line of the first move over the first cell of the run (the
  // first working one where the program works it); 0 when none passes there.
  std::uint64_t GCodeLine = 0;
};

struct TVerifyReport {
  TReplayCounts Counts;
  std::uint64_t DeviationCount = 0;     // runs, all of them
  std::vector<TDeviation> Deviations;   // the first kMaxListed, picture row by row from the top
  bool Passed() const { return DeviationCount == 0; }
};

inline constexpr std::size_t kMaxListed = 10;

// A replay of the program to check into the given sink, run once, or a
// second time to find the program lines of the deviations.
using TReplayRun = std::function<TReplayCounts(TReplaySink&)>;

TVerifyReport Verify(const TReplayRun& replay, const TVerifyTarget& target);
TVerifyReport VerifyGCodeFile(const std::string& path, const TVerifyTarget& target, const TReplayOptions& options);
TVerifyReport VerifyGCode(std::string_view program, const TVerifyTarget& target, const TReplayOptions& options);

// "geprüft: N Zeilen, M Segmente, keine Abweichung", or the deviations,
// one a line with its picture row, the row's Y and its columns, with a
// plain word where the classic program's own habits explain them; with a
// line interval, a line on how many of the picture's own cells the
// resampled picture changes.
std::string VerifyReportText(const TVerifyReport& report, const TVerifyTarget& target);

}  // namespace leiterbahn
