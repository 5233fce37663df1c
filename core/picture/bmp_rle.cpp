#include "picture/bmp_rle.h"

#include <algorithm>
#include <span>
#include <vector>

#include "picture/bmp_rows.h"

namespace leiterbahn::bmp {

namespace {

// The source's bytes one at a time, taken in pieces.
class TByteCursor {
 public:
  explicit TByteCursor(TByteSource& source) : source_(source) {}

  // False where the data ends.
  bool Next(std::uint8_t& byte) {
    if (at_ == piece_.size() && !Refill()) return false;
    byte = piece_[at_++];
    return true;
  }

  // Two bytes, false unless both are there.
  bool NextPair(std::uint8_t& first, std::uint8_t& second) {
    if (at_ + 2 > piece_.size()) return Next(first) && Next(second);
    first = piece_[at_];
    second = piece_[at_ + 1];
    at_ += 2;
    return true;
  }

 private:
  static constexpr std::size_t kPiece = 1u << 20;

  bool Refill() {
    piece_ = source_.Take(kPiece);
    at_ = 0;
    return !piece_.empty();
  }

  TByteSource& source_;
  std::span<const std::uint8_t> piece_;
  std::size_t at_ = 0;
};

// Where the decoded pixels go: the 24-bit pixels of a file row, asked for
// in rising order of rows, each once before its first pixel is written.
class TRleRows {
 public:
  virtual ~TRleRows() = default;
  virtual std::uint8_t* Row(std::int32_t fileRow) = 0;
};

class TPictureRows final : public TRleRows {
 public:
  TPictureRows(const TBmpLayout& layout, TBitmap24& picture) : layout_(layout), picture_(picture) {}
  std::uint8_t* Row(std::int32_t fileRow) override { return picture_.Row(PictureRow(layout_, fileRow)); }

 private:
  const TBmpLayout& layout_;
  TBitmap24& picture_;
};

// Straight into classes: one row of 24-bit pixels at a time, classed when
// the decoder leaves it, so that the memory taken is that of the classes,
// whatever size the few bytes of a file declare.
class TClassedRows final : public TRleRows {
 public:
  TClassedRows(const TBmpLayout& layout, const TPixelClassifier& classes, TClassedPicture& classed)
      : layout_(layout), classes_(classes), classed_(classed), pixels_(static_cast<std::size_t>(layout.Width) * 3) {}

  std::uint8_t* Row(std::int32_t fileRow) override {
    ClassRowInHand();
    inHand_ = fileRow;
    return pixels_.data();
  }

  void ClassRowInHand() {
    if (inHand_ < 0) return;
    classed_.ClassRow(PictureRow(layout_, inHand_), pixels_.data(), classes_);
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});  // black, as the picture's rows are
    inHand_ = -1;
  }

 private:
  const TBmpLayout& layout_;
  const TPixelClassifier& classes_;
  TClassedPicture& classed_;
  std::vector<std::uint8_t> pixels_;
  std::int32_t inHand_ = -1;  // the file row pixels_ holds
};

// Commands are byte pairs: (count > 0, value) is a run of count pixels;
// (0, escape) is one of the escapes below, or for escape >= 3 that many
// literal pixels, padded to a 16-bit boundary.
enum : std::uint8_t {
  kEscapeEndOfLine = 0,
  kEscapeEndOfPicture = 1,
  kEscapeDelta = 2,  // followed by (dx, dy)
};

enum class TRleState {
  Command,  // a pair (count, value) comes next
  Delta,    // a pair (dx, dy) comes next
  Literal,  // literal_ pixels come next
  Ended,    // at the end of picture, where the data ends, or below the last row
};

class TRleDecoder {
 public:
  TRleDecoder(TByteSource& source, const TBmpLayout& layout, TRleRows& rows)
      : bytes_(source), layout_(layout), rows_(rows), fourBit_(layout.Compression == kBiRle4) {}

  void Decode() {
    TRleState state = TRleState::Command;
    while (state != TRleState::Ended && y_ < layout_.Height) {
      switch (state) {
        case TRleState::Command: state = OnCommand(); break;
        case TRleState::Delta: state = OnDelta(); break;
        case TRleState::Literal: state = OnLiteral(); break;
        case TRleState::Ended: break;
      }
    }
  }

 private:
  TRleState OnCommand() {
    std::uint8_t count = 0;
    std::uint8_t value = 0;
    if (!bytes_.NextPair(count, value)) return TRleState::Ended;
    if (count > 0) {
      Run(count, value);
      return TRleState::Command;
    }
    switch (value) {
      case kEscapeEndOfLine:
        x_ = 0;
        ++y_;
        return TRleState::Command;
      case kEscapeEndOfPicture: return TRleState::Ended;
      case kEscapeDelta: return TRleState::Delta;
      default: literal_ = value; return TRleState::Literal;
    }
  }

  // A delta may move below the last row, which ends the picture, or past
  // the row's end, where what follows on that row is clipped.
  TRleState OnDelta() {
    std::uint8_t dx = 0;
    std::uint8_t dy = 0;
    if (!bytes_.NextPair(dx, dy)) return TRleState::Ended;
    x_ += dx;
    y_ += dy;
    return TRleState::Command;
  }

  // Pixels stand in the bytes' high nibbles first at four bits.
  TRleState OnLiteral() {
    const std::uint8_t count = literal_;
    const std::size_t bytes = fourBit_ ? (count + 1u) / 2 : count;
    for (std::size_t i = 0; i < bytes; ++i) {
      std::uint8_t byte = 0;
      if (!bytes_.Next(byte)) return TRleState::Ended;
      if (!fourBit_) {
        Put(byte);
        continue;
      }
      Put(static_cast<std::uint8_t>(byte >> 4));
      if (2 * i + 1 < count) Put(static_cast<std::uint8_t>(byte & 0x0F));
    }
    std::uint8_t padding = 0;
    return bytes % 2 == 0 || bytes_.Next(padding) ? TRleState::Command : TRleState::Ended;
  }

  // The pixels of the current row, asked of rows_ once per row.
  std::uint8_t* CurrentRow() {
    if (rowOf_ != y_) {
      row_ = rows_.Row(static_cast<std::int32_t>(y_));
      rowOf_ = y_;
    }
    return row_;
  }

  void Put(std::uint8_t index) {
    if (x_ < layout_.Width) StorePixel(CurrentRow() + static_cast<std::size_t>(x_) * 3, layout_.Palette[index]);
    ++x_;
  }

  void Run(std::uint8_t count, std::uint8_t value) {
    // A run beyond the row's end is cut off there.
    const std::int64_t shown = std::min<std::int64_t>(count, std::max<std::int64_t>(0, layout_.Width - x_));
    if (shown > 0) {
      std::uint8_t* to = CurrentRow() + static_cast<std::size_t>(x_) * 3;
      if (fourBit_) {
        // RLE4 runs alternate the byte's two nibbles.
        const TPixel even = layout_.Palette[value >> 4];
        const TPixel odd = layout_.Palette[value & 0x0F];
        for (std::int64_t i = 0; i < shown; ++i, to += 3) StorePixel(to, i % 2 == 0 ? even : odd);
      } else {
        const TPixel pixel = layout_.Palette[value];
        for (std::int64_t i = 0; i < shown; ++i, to += 3) StorePixel(to, pixel);
      }
    }
    x_ += count;
  }

  TByteCursor bytes_;
  const TBmpLayout& layout_;
  TRleRows& rows_;
  const bool fourBit_;
  std::uint8_t literal_ = 0;  // pixels of the literal in hand
  std::int64_t x_ = 0;        // may run past the row; nothing is written there
  std::int64_t y_ = 0;        // row in file order
  std::int64_t rowOf_ = -1;   // the row row_ points into
  std::uint8_t* row_ = nullptr;
};

}  // namespace

void DecodeRle(TByteSource& source, const TBmpLayout& layout, TBitmap24& picture) {
  TPictureRows rows(layout, picture);
  TRleDecoder(source, layout, rows).Decode();
}

void ClassRle(TByteSource& source, const TBmpLayout& layout, const TPixelClassifier& classes,
              TClassedPicture& classed) {
  TClassedRows rows(layout, classes, classed);
  TRleDecoder(source, layout, rows).Decode();
  rows.ClassRowInHand();
}

}  // namespace leiterbahn::bmp
