// The X texts of a raster, one per column edge: "<prefix><Xo + x * PitchX><suffix>"
// for x = 0 ... Width, with two decimals. They depend only on the column, so
// the raster writers make them once per run and copy them for every move
// instead of formatting a number per pixel. Beyond kTableLimit columns the
// table would cost more memory than it saves time; such texts are formatted
// when they are written.
//
//   TColumnTexts columns(10, 0.5, 3, "G01 X", " F1200\r\n");
//   columns.Write(out, 2);   // "G01 X11.00 F1200\r\n"
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "number_text.h"
#include "text_file.h"

namespace leiterbahn {

class TColumnTexts {
 public:
  static constexpr std::int32_t kTableLimit = 1 << 20;

  TColumnTexts(std::int32_t xo, double pitch, std::int32_t width, std::string prefix, std::string suffix)
      : xo_(xo), pitch_(pitch), prefix_(std::move(prefix)), suffix_(std::move(suffix)) {
    if (width <= 0 || width > kTableLimit || !FitsLine()) return;
    offsets_.reserve(static_cast<std::size_t>(width) + 2);
    offsets_.push_back(0);
    for (std::int32_t x = 0; x <= width; ++x) {
      char text[kMaxLength];
      texts_.append(text, Format(text, x));
      offsets_.push_back(static_cast<std::uint32_t>(texts_.size()));
    }
  }

  void Write(TTextFileWriter& out, std::int32_t x) const {
    if (offsets_.empty()) {
      if (!FitsLine()) {
        out.Write(prefix_);
        out.Write(FormatFixed(xo_ + x * pitch_, 2, '.'));
        out.Write(suffix_);
        return;
      }
      char text[kMaxLength];
      out.Write(std::string_view(text, Format(text, x)));
      return;
    }
    const std::uint32_t begin = offsets_[static_cast<std::size_t>(x)];
    const std::uint32_t end = offsets_[static_cast<std::size_t>(x) + 1];
    out.Write(std::string_view(texts_).substr(begin, end - begin));
  }

 private:
  static constexpr std::size_t kMaxLength = 96;

  bool FitsLine() const { return prefix_.size() + kFormatFixedMaxLength + suffix_.size() <= kMaxLength; }

  std::size_t Format(char* text, std::int32_t x) const {
    char* p = text;
    std::memcpy(p, prefix_.data(), prefix_.size());
    p += prefix_.size();
    p += FormatFixedTo(p, xo_ + x * pitch_, 2, '.');
    std::memcpy(p, suffix_.data(), suffix_.size());
    p += suffix_.size();
    return static_cast<std::size_t>(p - text);
  }

  std::int32_t xo_;
  double pitch_;
  std::string prefix_;
  std::string suffix_;
  std::string texts_;
  std::vector<std::uint32_t> offsets_;  // text x is texts_[offsets_[x], offsets_[x + 1])
};

}  // namespace leiterbahn
