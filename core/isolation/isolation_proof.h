// The proof that working moves isolate a picture's copper, whatever made
// them. A cell counts as worked where the stripe of a move (the points
// within beam / 2 of its straight way) covers the cell's centre. The moves
// isolate when
//   (a) no copper cell is worked, and
//   (b) the cells not worked, copper and free together, form pieces none
//       of which holds two copper regions.
// Both are decided on the safe side of rounding: for (a) a centre a hair
// outside a stripe counts as covered, for (b) one a hair inside does not.
//
// With a margin, the cells around the picture are proven as well, free
// cells where nothing is copper: pieces in (b) join through them, and (c) a
// margin cell is worked only within reach of the picture's copper (where
// its rings lie), so a burn beside the picture shows.
//
// The stripes are marked as they come (TIsolationCheck), so the proof of a
// program of any length keeps two bits a cell, not its moves.
//
// Pieces in (b) are joined through corners too: two cells not worked that
// touch only at a corner are one piece, as copper regions are
// (copper_regions.h). A cell is worked or not as a whole, and two cells left
// standing that touch at a corner may hold copper across it: only a line of
// worked cells joined at their edges separates for sure, and a diagonal
// chain of worked cells touching at corners does not.
//
//   TIsolationProof proof = ProveIsolation(regions, StripesOf(rings), 0.1, pitches);
//   if (!proof.Isolated()) ... proof.WorkedCopper, proof.Joined ...
//   TIsolationCheck check(regions, 0.1, pitches, {margin, margin, reach});
//   check.Add(stripe); ...; TIsolationProof streamed = check.Finish();
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "isolation/copper_regions.h"
#include "isolation/isolation_rings.h"

namespace leiterbahn {

// A straight working move, worked over the beam's width.
struct TStripe {
  TPicturePoint From;
  TPicturePoint To;
};

// The moves of rings, each ring closed back to its first point.
std::vector<TStripe> StripesOf(const std::vector<TIsolationRing>& rings);

// Two regions that a piece of cells not worked holds together.
struct TJoinedRegions {
  std::int32_t First = 0;  // the lower number
  std::int32_t Second = 0;
  TPicturePoint FirstAt;   // the centre of First's first cell (or, with Gap, of its cell nearest Second)
  TPicturePoint SecondAt;
  std::optional<double> Gap;  // mm between them where that is below the beam
};

struct TIsolationProof {
  static constexpr std::size_t kListed = 1000;  // how many of each finding are listed

  std::int64_t WorkedCopperCount = 0;
  std::vector<TRegionCell> WorkedCopper;  // the first of them, rows from the top
  std::int64_t JoinedCount = 0;           // pairs of regions held together
  std::vector<TJoinedRegions> Joined;     // the first of them
  std::int64_t WorkedOutsideCount = 0;    // margin cells worked beyond the copper's reach
  std::vector<TRegionCell> WorkedOutside; // the first of them, in the picture's columns and rows

  bool Isolated() const { return WorkedCopperCount == 0 && JoinedCount == 0 && WorkedOutsideCount == 0; }
};

// The cells around the picture that the proof covers too.
struct TProofMargin {
  std::int32_t Columns = 0;  // left and right of the picture
  std::int32_t Rows = 0;     // above and below
  double Reach = 0;          // mm from copper within which a margin cell may be worked
};

TIsolationProof ProveIsolation(const TCopperRegions& regions, std::span<const TStripe> stripes, double beam,
                               TPitches pitches, TProofMargin margin = {});

// The cells that stripes of a width cover at their centres, a bit per cell,
// over the picture's cells and a margin around them; columns and rows are
// the picture's (below 0 and from its width and height on in the margin).
class TWorkedCells {
 public:
  // slack widens (or, below 0, narrows) each stripe on both sides, mm.
  TWorkedCells(std::int32_t width, std::int32_t height, double beam, double slack, TPitches pitches,
               std::int32_t marginColumns = 0, std::int32_t marginRows = 0);

  void Mark(const TStripe& stripe);

  bool Worked(std::int32_t column, std::int32_t row) const {
    const std::size_t bit = BitOf(column, row);
    return (bits_[bit / 64] >> (bit % 64)) & 1u;
  }
  // The first column from column on whose being worked is not worked;
  // EndColumn() when none.
  std::int32_t RunEnd(std::int32_t column, std::int32_t row, bool worked) const;
  std::int32_t FirstColumn() const { return -marginColumns_; }
  std::int32_t EndColumn() const { return width_ - marginColumns_; }
  std::int32_t FirstRow() const { return -marginRows_; }
  std::int32_t EndRow() const { return height_ - marginRows_; }

 private:
  std::size_t BitOf(std::int32_t column, std::int32_t row) const {
    return wordsPerRow_ * 64 * static_cast<std::size_t>(row + marginRows_) +
           static_cast<std::size_t>(column + marginColumns_);
  }
  void MarkColumns(std::int32_t row, std::int32_t first, std::int32_t last);

  std::int32_t width_;   // of the grid, the margin included
  std::int32_t height_;
  std::int32_t marginColumns_;
  std::int32_t marginRows_;
  double halfWidth_;
  TPitches pitches_;
  std::size_t wordsPerRow_;
  std::vector<std::uint64_t> bits_;
};

// The proof made stripe by stripe, as a program's moves come.
class TIsolationCheck {
 public:
  TIsolationCheck(const TCopperRegions& regions, double beam, TPitches pitches, TProofMargin margin = {});

  void Add(const TStripe& stripe);
  TIsolationProof Finish() const;

 private:
  const TCopperRegions& regions_;
  double beam_;
  TPitches pitches_;
  TProofMargin margin_;
  TWorkedCells widened_;   // for (a) and (c): a centre a hair outside counts
  TWorkedCells narrowed_;  // for (b): a centre a hair inside does not
};

}  // namespace leiterbahn
