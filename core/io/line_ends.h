// Where the lines of a G-code program end, as the firmware sees them: grbl
// and Marlin end a line at LF and at CR alone, so "G0 X1\rM3" is two lines;
// CR LF, as the converter writes it, is one line end. A program comes in
// pieces of any size, and a CR LF may be cut between two pieces: the
// splitter remembers a CR at a piece's end, so that an LF at the next
// piece's start ends no second line. Each byte is looked at once, whatever
// the lines end with.
//
//   TLineEnds ends;
//   std::string_view rest = ends.Split("G21\rG90\r\nG0 X1", [](std::string_view line) { ... });
//   // "G21", then "G90"; rest is "G0 X1", the start of a line yet to end
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace leiterbahn {

class TLineEnds {
 public:
  // Hands each line of piece that ends in it to line(text), in order and
  // without its line end, and returns what follows the last line end: the
  // start of a line whose end has not come yet.
  template <typename Line>
  std::string_view Split(std::string_view piece, Line&& line) {
    std::size_t start = 0;
    if (afterCarriageReturn_ && !piece.empty()) {
      afterCarriageReturn_ = false;
      if (piece.front() == '\n') start = 1;
    }
    TScan scan(piece);
    for (;;) {
      const std::size_t end = scan.NextEnd(start);
      if (end == std::string_view::npos) return piece.substr(start);
      line(piece.substr(start, end - start));
      start = end + 1;
      if (piece[end] == '\r') {
        if (start == piece.size()) afterCarriageReturn_ = true;
        else if (piece[start] == '\n') ++start;
      }
    }
  }

  // True while an LF that would only complete a CR LF may still come: the
  // last piece ended with a CR.
  bool AwaitsLineFeed() const { return afterCarriageReturn_; }

 private:
  // The next CR and the next LF of one piece, each searched for again only
  // once the lines have passed it, so that a piece without one of them is
  // searched for it once, not once a line.
  class TScan {
   public:
    explicit TScan(std::string_view piece)
        : piece_(piece), carriageReturn_(Find('\r', 0)), lineFeed_(Find('\n', 0)) {}

    std::size_t NextEnd(std::size_t from) {
      if (carriageReturn_ < from) carriageReturn_ = Find('\r', from);
      if (lineFeed_ < from) lineFeed_ = Find('\n', from);
      return carriageReturn_ < lineFeed_ ? carriageReturn_ : lineFeed_;
    }

   private:
    std::size_t Find(char c, std::size_t from) const {
      if (from >= piece_.size()) return std::string_view::npos;
      const void* found = std::memchr(piece_.data() + from, c, piece_.size() - from);
      return found == nullptr ? std::string_view::npos
                              : static_cast<std::size_t>(static_cast<const char*>(found) - piece_.data());
    }

    std::string_view piece_;
    std::size_t carriageReturn_;  // npos once none comes
    std::size_t lineFeed_;
  };

  bool afterCarriageReturn_ = false;
};

// A line handed over whole with its line end (a written form line), without
// that end: "\r\n", "\n" or "\r".
inline std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Whether text holds a line end (CR or LF) anywhere.
inline bool HoldsLineEnd(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace leiterbahn
