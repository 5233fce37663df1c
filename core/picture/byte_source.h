// TByteSource: the bytes of an input handed out forward, piece by piece, from
// memory or from an open file. Take never seeks, so a pipe reads like a
// file, and a source hands out only the bytes present: asking for more than
// the input holds gives what is there, and the memory a file source takes
// grows with the bytes that have arrived, not with the count asked for. A
// regular file can also be read at an offset of its own (ReadAt), for a
// reader that takes its rows in another order than the file's.
//
//   TFileBytes source(std::fopen("board.bmp", "rb"));   // owns and closes it
//   std::span<const std::uint8_t> head = source.Take(54); // fewer at the end
//   std::size_t got = source.ReadAt(54, rowBytes);        // fewer at the end
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>

namespace leiterbahn {

// The input could not be read (the system reported an error, not the end).
class EByteSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TByteSource {
 public:
  virtual ~TByteSource() = default;
  // The next bytes, at most count; fewer only where the input ends. The view
  // stays valid until the next call.
  virtual std::span<const std::uint8_t> Take(std::size_t count) = 0;
  // Passes over up to count bytes; returns how many there were.
  std::size_t Skip(std::size_t count);
};

// Bytes held in memory by the caller, handed out without copying.
class TMemoryBytes final : public TByteSource {
 public:
  explicit TMemoryBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t> Take(std::size_t count) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Bytes read from a stream opened for reading: a file, a pipe or standard
// input. With owned set the stream is closed when the source goes.
// expectedBytes is what the stream should hold (a regular file's size), 0
// when that is not known; it only lets the reads be larger from the start, so
// that a large file is read in one piece per Take.
class TFileBytes final : public TByteSource {
 public:
  explicit TFileBytes(std::FILE* stream, bool owned = true, std::uintmax_t expectedBytes = 0)
      : stream_(stream), owned_(owned), expected_(expectedBytes) {}
  ~TFileBytes() override;
  TFileBytes(const TFileBytes&) = delete;
  TFileBytes& operator=(const TFileBytes&) = delete;

  std::span<const std::uint8_t> Take(std::size_t count) override;
  // Fills into with the bytes from the file's offset on; returns how many
  // there were, fewer only where the file ends. An offset the stream cannot
  // seek to (a pipe cannot seek at all) is a read error. Take goes on from
  // where the last ReadAt ended.
  std::size_t ReadAt(std::uintmax_t offset, std::span<std::uint8_t> into);
  std::FILE* Stream() const { return stream_; }

 private:
  void MakeRoom(std::size_t bytes, std::size_t wanted);
  std::size_t ReadChecked(std::uint8_t* into, std::size_t count);

  std::FILE* stream_;
  bool owned_;
  std::uintmax_t expected_;                 // of the bytes not read yet
  std::unique_ptr<std::uint8_t[]> buffer_;  // not cleared: only read bytes are handed out
  std::size_t capacity_ = 0;
};

}  // namespace leiterbahn
