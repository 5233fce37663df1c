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
// Pieces in (b) are joined through corners too: two cells not worked that
// touch only at a corner are one piece, as copper regions are
// (copper_regions.h). A cell is worked or not as a whole, and two cells left
// standing that touch at a corner may hold copper across it: only a line of
// worked cells joined at their edges separates for sure, and a diagonal
// chain of worked cells touching at corners does not.
//
//   TIsolationProof proof = ProveIsolation(regions, StripesOf(rings), 0.1, pitches);
//   if (!proof.Isolated()) ... proof.WorkedCopper, proof.Joined ...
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

  bool Isolated() const { return WorkedCopperCount == 0 && JoinedCount == 0; }
};

TIsolationProof ProveIsolation(const TCopperRegions& regions, std::span<const TStripe> stripes, double beam,
                               TPitches pitches);

// The cells that stripes of a width cover at their centres, a bit per cell.
class TWorkedCells {
 public:
  // slack widens (or, below 0, narrows) each stripe on both sides, mm.
  TWorkedCells(std::int32_t width, std::int32_t height, std::span<const TStripe> stripes, double beam, double slack,
               TPitches pitches);

  bool Worked(std::int32_t column, std::int32_t row) const {
    const std::size_t bit = BitOf(column, row);
    return (bits_[bit / 64] >> (bit % 64)) & 1u;
  }
  // The first column from column on whose being worked is not worked; width when none.
  std::int32_t RunEnd(std::int32_t column, std::int32_t row, bool worked) const;

 private:
  std::size_t BitOf(std::int32_t column, std::int32_t row) const {
    return wordsPerRow_ * 64 * static_cast<std::size_t>(row) + static_cast<std::size_t>(column);
  }
  void MarkStripe(const TStripe& stripe, double halfWidth, TPitches pitches);
  void MarkColumns(std::int32_t row, std::int32_t first, std::int32_t last);

  std::int32_t width_;
  std::int32_t height_;
  std::size_t wordsPerRow_;
  std::vector<std::uint64_t> bits_;
};

}  // namespace leiterbahn
