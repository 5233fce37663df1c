// Drill marks: each hole of a drill file becomes a free dot at its centre
// in a layer's classes, so that the etch or the burn leaves a centring
// mark for the drill. The dot's size is the parameter file's "Bohrmarke:"
// (a diameter in mm, 0 for none, "voll" for the whole hole).
//
//   const TDrillMark mark = ParseDrillMark("0.4", kDrillMarkKeyName);   // throws EDrillMarkError
//   const std::int32_t marks = MarkHoles(holes, frame, mark, classes);
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture/board_frame.h"
#include "picture/classed_picture.h"
#include "picture/gerber_file.h"

namespace leiterbahn {

inline constexpr const char* kDrillMarkKeyName = "Bohrmarke:";
inline constexpr const char* kDefaultDrillMark = "0.4";

struct TDrillMark {
  bool WholeHole = false;    // "voll": the hole's own diameter
  double DiameterMm = 0.4;   // otherwise; 0 leaves the copper whole
  double DiameterOf(const TDrillHole& hole) const { return WholeHole ? hole.DiameterMm : DiameterMm; }
};

// A "Bohrmarke:" that is neither a diameter from 0 to 10 mm nor "voll";
// the message names where it was given.
class EDrillMarkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "0.4", "0,4", "0" or "voll"; name is the key or option in the message.
TDrillMark ParseDrillMark(const std::string& text, const std::string& name);

// Frees the cells of classes (the frame's size) whose centre lies within
// the mark's radius of a hole's centre. Returns the number of holes whose
// mark freed a cell of the frame.
std::int32_t MarkHoles(const std::vector<TDrillHole>& holes, const TBoardFrame& frame, const TDrillMark& mark,
                       TClassedPicture& classes);

}  // namespace leiterbahn
