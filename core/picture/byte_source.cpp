#include "picture/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "io/file_access.h"
#include "io/user_texts.h"

namespace leiterbahn {

namespace {

// The first read of a Take; later reads double with what has arrived, so
// that a short file asked for megabytes takes no more than twice its size.
constexpr std::size_t kFirstRead = 64 * 1024;

}  // namespace

std::size_t TByteSource::Skip(std::size_t count) {
  std::size_t passed = 0;
  while (passed < count) {
    const std::size_t got = Take(std::min(count - passed, kFirstRead)).size();
    if (got == 0) break;
    passed += got;
  }
  return passed;
}

std::span<const std::uint8_t> TMemoryBytes::Take(std::size_t count) {
  const std::size_t shown = std::min(count, bytes_.size() - position_);
  const std::span<const std::uint8_t> piece = bytes_.subspan(position_, shown);
  position_ += shown;
  return piece;
}

TFileBytes::~TFileBytes() {
  if (owned_ && stream_ != nullptr) CurrentFileCalls().Close(stream_);
}

// Grows the buffer, keeping its first `bytes`, to hold at least `wanted`.
void TFileBytes::MakeRoom(std::size_t bytes, std::size_t wanted) {
  if (wanted <= capacity_) return;
  const std::size_t capacity = std::max(wanted, 2 * capacity_);
  auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  if (bytes > 0) std::memcpy(larger.get(), buffer_.get(), bytes);
  buffer_ = std::move(larger);
  capacity_ = capacity;
}

// One read through the file layer's calls, whose failures tests can stage:
// a short read with errno set, short of the end, is a read error.
std::size_t TFileBytes::ReadChecked(std::uint8_t* into, std::size_t count) {
  errno = 0;
  const std::size_t got = CurrentFileCalls().Read(stream_, into, count);
  if (std::ferror(stream_) || (got < count && errno != 0 && !std::feof(stream_)))
    throw EByteSourceError(kStreamReadErrorText);
  return got;
}

std::span<const std::uint8_t> TFileBytes::Take(std::size_t count) {
  const auto expected = static_cast<std::size_t>(std::min<std::uintmax_t>(expected_, count));
  std::size_t filled = 0;
  while (filled < count) {
    const std::size_t piece = std::min(count - filled, std::max({kFirstRead, filled, expected}));
    MakeRoom(filled, filled + piece);
    const std::size_t got = ReadChecked(buffer_.get() + filled, piece);
    filled += got;
    if (got < piece) break;
  }
  expected_ -= std::min<std::uintmax_t>(expected_, filled);
  return {buffer_.get(), filled};
}

std::size_t TFileBytes::ReadAt(std::uintmax_t offset, std::span<std::uint8_t> into) {
  if (offset > static_cast<std::uintmax_t>(std::numeric_limits<long>::max()) ||
      std::fseek(stream_, static_cast<long>(offset), SEEK_SET) != 0)
    throw EByteSourceError(kStreamReadErrorText);
  std::size_t filled = 0;
  while (filled < into.size()) {
    const std::size_t asked = into.size() - filled;
    const std::size_t got = ReadChecked(into.data() + filled, asked);
    filled += got;
    if (got < asked) break;
  }
  return filled;
}

}  // namespace leiterbahn
