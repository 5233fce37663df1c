// Which firmware one of our programs is written for, told by its first
// lines: each controller profile opens its program in a way of its own (the
// grbl program with a comment naming grbl, the classic one with M17 and its
// comment, the Marlin one as the classic with the inline laser switched on
// before the raster). The marks stand in the profile table
// (controller_profile.h), so that a new profile is a new row. A program of someone else's making is
// recognised by none of them.
//
//   std::optional<TController> c = ControllerOfHeader("; grbl 1.1, Laser-Modus $32=1\nG21\n");
//   // c == TController::Grbl
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "job/controller_profile.h"

namespace leiterbahn {

// The marks are the profiles' (TControllerProfile::Mark), matched within
// the program's first kHeaderLines lines (blank lines not counted). The
// Marlin program's inline switch comes after the header, the homing and
// the outline: within about 20 lines.
inline constexpr std::size_t kHeaderLines = 32;

// The controller whose mark matches, a mark asking two lines tried before
// one asking one, or none; `firstBytes` is the program's beginning (lines
// end at LF or CR).
std::optional<TController> ControllerOfHeader(std::string_view firstBytes);

}  // namespace leiterbahn
