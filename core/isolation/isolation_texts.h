// The German texts about isolation that both the ring writer's refusal and
// the check of a ring program give: a place in the picture in mm (x from
// the left, y down from the top row) with its cell, and the list of pairs
// of copper regions that lie closer than the beam.
//
//   PlaceText({1.2, 0.5}, {0.1, 0.1});   // "x 1.200 y 0.500 (Spalte 12, Zeile 5)"
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "isolation/copper_regions.h"
#include "isolation/narrow_gaps.h"

namespace leiterbahn {

// A width as a user writes it, at most three decimals: "0.1", not "0.100".
std::string MmText(double mm);

std::string PlaceText(TPicturePoint at, TPitches pitches);

// "Isolation: N Paare von Kupferflächen liegen enger als die Strahlbreite
// B mm ...:" and a line per pair with both places and the gap's width, at
// most kListedGaps of them.
inline constexpr std::size_t kListedGaps = 20;
std::string NarrowGapsText(const std::vector<TNarrowGap>& gaps, double beam, TPitches pitches);

}  // namespace leiterbahn
