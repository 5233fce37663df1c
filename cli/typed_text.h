// Machine values typed on the command line, turned into the bytes the window
// writes for the same text typed into its fields: single-byte Latin-1
// characters, "?" for a character outside Latin-1. Arguments arrive as UTF-8;
// a byte that belongs to no valid UTF-8 character also becomes "?".
//
//   Latin1FromUtf8("M3 ; Laser an \xC3\xBC")  -> "M3 ; Laser an \xFC"
//   Latin1FromUtf8("\xE2\x82\xAC")            -> "?"   (the euro sign)
#pragma once

#include <string>
#include <string_view>

namespace leiterbahn::cli {

std::string Latin1FromUtf8(std::string_view text);

}  // namespace leiterbahn::cli
