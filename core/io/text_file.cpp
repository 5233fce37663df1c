/*
 * Buffers text output into a file, reads text back line by line, and streams a whole file in fixed
 * pieces. The writer copies bytes into its buffer and writes it out each time it is full, with the
 * rest written at Close(). The reader pulls chunks of up to 64 KiB until maxBytes is reached, and
 * it keeps the state of a line end across calls and chunks.
 */
#include "io/text_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace leiterbahn {

// ---- TTextFileWriter ------------------------------------------------------

TTextFileWriter::TTextFileWriter(const std::string& path)
    : TTextFileWriter(TOpenFile::ForWriting(path), TTextWriterOptions{}) {}

// options_ is declared before buffer_, so it already holds the moved options when the buffer is
// sized. The size is clamped to 1 because with 0, WriteThrough would take 0 bytes per round and
// never finish.
TTextFileWriter::TTextFileWriter(TOpenFile file, TTextWriterOptions options)
    : file_(std::move(file)),
      options_(std::move(options)),
      buffer_(new char[std::max<std::size_t>(options_.BufferSize, 1)]) {
  options_.BufferSize = std::max<std::size_t>(options_.BufferSize, 1);
}

TTextFileWriter::~TTextFileWriter() = default;
TTextFileWriter::TTextFileWriter(TTextFileWriter&&) noexcept = default;
TTextFileWriter& TTextFileWriter::operator=(TTextFileWriter&&) noexcept = default;

void TTextFileWriter::WriteThrough(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t count = bytes.size();
  // With a 128-byte buffer, used_ at 100 and 200 new bytes: 28 bytes fill the buffer and it is
  // written, 128 more are written, and 44 remain.
  while (count > 0) {
    const std::size_t take = std::min(count, options_.BufferSize - used_);
    std::memcpy(buffer_.get() + used_, data, take);
    used_ += take;
    data += take;
    count -= take;
    if (used_ == options_.BufferSize) FlushFullBuffer();
  }
}

void TTextFileWriter::FlushFullBuffer() {
  used_ = 0;  // the bytes are gone whether or not the write succeeds
  WriteOut(buffer_.get(), options_.BufferSize);
}

void TTextFileWriter::WriteOut(const char* bytes, std::size_t count) {
  file_.Write(bytes, count);
  bytesWritten_ += count;
}

void TTextFileWriter::Close() {
  if (!file_.IsOpen()) return;
  try {
    // used_ is zeroed before the write, as in FlushFullBuffer, so the rest is not written a second
    // time if the write fails.
    if (used_ > 0) WriteOut(buffer_.get(), std::exchange(used_, 0));
  } catch (...) {
    // Closed quietly; a temporary file goes.
    const TOpenFile dropped(std::move(file_));
    throw;
  }
  file_.Close();
}

// ---- TTextFileReader ------------------------------------------------------

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr char kCtrlZ = 26;
}  // namespace

TTextFileReader::TTextFileReader(const std::string& path, std::uint64_t maxBytes)
    : file_(TOpenFile::ForReading(path)), maxBytes_(maxBytes) {}

bool TTextFileReader::Refill() {
  if (ended_) return false;
  // One byte beyond the limit is asked for, to tell a file that ends there
  // from one that goes on.
  const std::uint64_t room = maxBytes_ - taken_;
  // With maxBytes 100, 101 bytes are asked for. A longer file gives 101, which is cut to 100 and
  // marked over the limit. A file of exactly 100 bytes gives 100, and the next call gets 0 and
  // ends.
  const std::size_t want = room < kReadChunk ? static_cast<std::size_t>(room) + 1 : kReadChunk;
  chunk_.resize(want);
  std::size_t got = file_.Read(chunk_.data(), want);
  taken_ += got;
  if (taken_ > maxBytes_) {
    got -= static_cast<std::size_t>(taken_ - maxBytes_);
    overLimit_ = true;
    ended_ = true;
  }
  chunk_.resize(got);
  position_ = 0;
  if (got == 0) {
    ended_ = true;
    return false;
  }
  return true;
}

bool TTextFileReader::AtEndOfData() {
  if (position_ >= chunk_.size() && !Refill()) return true;
  return chunk_[position_] == kCtrlZ;
}

bool TTextFileReader::ReadLine(std::string& line) {
  line.clear();
  if (AtEndOfData()) return false;
  for (;;) {
    // The data ended inside a line. A last line without its end still counts, but a line cut by
    // the limit is dropped.
    if (position_ >= chunk_.size() && !Refill()) return !overLimit_;
    while (position_ < chunk_.size()) {
      const char c = chunk_[position_];
      if (c == kCtrlZ) {
        ended_ = true;  // left in place: the next call sees the end of the data
        return true;
      }
      ++position_;
      // CR LF ends a line once, as LF and CR alone do.
      if (afterCarriageReturn_) {
        // The flag outlives the call and the chunk, so a CR that ends one chunk and an LF that
        // opens the next make one line end.
        afterCarriageReturn_ = false;
        if (c == '\n') continue;
      }
      if (c == '\n') return true;
      if (c == '\r') {
        afterCarriageReturn_ = true;
        return true;
      }
      line.push_back(c);
    }
  }
}

// ---- Reading in pieces ------------------------------------------------------

void ReadFileInPieces(const std::string& path, const std::function<void(std::string_view piece)>& use) {
  TOpenFile file = TOpenFile::ForReading(path);
  constexpr std::size_t kPiece = 1 << 20;
  // The piece is reused, so a view passed to use is valid only during that call. A short read is
  // taken as the end, so a file of exactly 1 MiB needs a second read that returns 0.
  const std::unique_ptr<char[]> piece(new char[kPiece]);
  for (;;) {
    const std::size_t got = file.Read(piece.get(), kPiece);
    if (got > 0) use(std::string_view(piece.get(), got));
    if (got < kPiece) return;
  }
}

}  // namespace leiterbahn
