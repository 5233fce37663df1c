// Which firmware one of our programs is written for, told by its first
// lines: each controller profile opens its program in a way of its own (the
// grbl program with a comment naming grbl, the classic one with M17 and its
// comment, the Marlin one as the classic with the inline laser switched on
// before the raster). The marks stand in one table, first match first, so
// that a new profile is a new row. A program of someone else's making is
// recognised by none of them.
//
//   std::optional<TController> c = ControllerOfHeader("; grbl 1.1, Laser-Modus $32=1\nG21\n");
//   // c == TController::Grbl
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "job/controller_profile.h"

namespace leiterbahn {

// A profile's mark: lines that each begin one of the program's first
// kHeaderLines lines (blank lines not counted); the first line's start
// too, where the row says so.
struct TProgramHeaderMark {
  TController Controller;
  std::string_view FirstLine;  // the program's first line begins so; empty: any
  std::string_view LaterLine;  // one of the first lines begins so; empty: none needed
};

// The Marlin program's inline switch comes after the header, the homing
// and the outline: within about 20 lines.
inline constexpr std::size_t kHeaderLines = 32;

inline constexpr auto kProgramHeaderMarks = std::to_array<TProgramHeaderMark>({
    {TController::Grbl, {}, "; grbl 1.1"},
    {TController::LinuxCnc, "; LinuxCNC (RS274/NGC)", {}},
    {TController::Marlin, "M17  ;Schrittmotoren ein", "M3 I S0  ;Laser ein im Inline-Modus"},
    {TController::Classic, "M17  ;Schrittmotoren ein", {}},
});

// The controller of the first matching row, or none; `firstBytes` is the
// program's beginning (lines end at LF or CR).
std::optional<TController> ControllerOfHeader(std::string_view firstBytes);

}  // namespace leiterbahn
