#include "text_file.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace leiterbahn {

// ---- TBackgroundWrites ----------------------------------------------------

// The writing thread of a writer: it takes the full buffers in order and
// writes each to the file. The first failure stops it and goes back to the
// writer. Buffers are handed over several at a time, since waking a thread
// costs more than writing one buffer.
class TBackgroundWrites {
 public:
  TBackgroundWrites(TOpenFile file, std::size_t bufferSize)
      : file_(std::move(file)), bufferSize_(bufferSize), worker_([this] { Work(); }) {}

  // Stops without writing what is left; the file is closed quietly and a
  // temporary file removed.
  ~TBackgroundWrites() { Stop(true); }

  TBackgroundWrites(const TBackgroundWrites&) = delete;
  TBackgroundWrites& operator=(const TBackgroundWrites&) = delete;

  // Takes the full buffer's first count bytes to write and puts an empty
  // buffer in its place. Throws the failure of an earlier write, the buffer
  // left as it was.
  void Hand(std::unique_ptr<char[]>& buffer, std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return pending_.size() < kMostPending || error_ != nullptr; });
    if (error_ != nullptr) std::rethrow_exception(error_);
    std::unique_ptr<char[]> empty;
    if (free_.empty()) {
      empty.reset(new char[bufferSize_]);
    } else {
      empty = std::move(free_.back());
      free_.pop_back();
    }
    pending_.push_back({std::exchange(buffer, std::move(empty)), count});
    if (pending_.size() >= kWakeAt) changed_.notify_all();
  }

  // Writes what is still to be written, then closes the file. Throws the
  // first failure.
  void Finish() {
    Stop(false);
    if (error_ != nullptr) std::rethrow_exception(error_);
    file_.Close();
  }

 private:
  static constexpr std::size_t kMostPending = 16;
  static constexpr std::size_t kWakeAt = 8;

  struct TPending {
    std::unique_ptr<char[]> Bytes;
    std::size_t Count = 0;
  };

  void Stop(bool discard) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      discard_ = discard;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_.size() >= kWakeAt || stopping_; });
      if (discard_ || (stopping_ && pending_.empty())) return;
      std::deque<TPending> taken = std::move(pending_);
      pending_.clear();
      lock.unlock();
      try {
        for (const TPending& block : taken) file_.Write(block.Bytes.get(), block.Count);
      } catch (...) {
        lock.lock();
        error_ = std::current_exception();
        changed_.notify_all();
        return;
      }
      lock.lock();
      for (TPending& block : taken) free_.push_back(std::move(block.Bytes));
      changed_.notify_all();
    }
  }

  TOpenFile file_;
  const std::size_t bufferSize_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TPending> pending_;
  std::vector<std::unique_ptr<char[]>> free_;
  bool stopping_ = false;
  bool discard_ = false;
  std::exception_ptr error_;
  std::thread worker_;  // last: it starts once the rest is made
};

// ---- TTextFileWriter ------------------------------------------------------

TTextFileWriter::TTextFileWriter(const std::string& path)
    : TTextFileWriter(TOpenFile::ForWriting(path), TTextWriterOptions{}) {}

TTextFileWriter::TTextFileWriter(TOpenFile file, TTextWriterOptions options)
    : file_(std::move(file)),
      options_(std::move(options)),
      buffer_(new char[std::max<std::size_t>(options_.BufferSize, 1)]) {
  options_.BufferSize = std::max<std::size_t>(options_.BufferSize, 1);
  if (options_.WriteOnOwnThread)
    background_ = std::make_unique<TBackgroundWrites>(std::move(file_), options_.BufferSize);
}

TTextFileWriter TTextFileWriter::ForFollowerOnly(TLineFollower& follower) {
  TTextFileWriter writer(TOpenFile(), {.BufferSize = 1, .Observer = nullptr, .Follower = &follower});
  writer.buffer_.reset();
  writer.options_.BufferSize = 0;
  return writer;
}

TTextFileWriter::~TTextFileWriter() = default;
TTextFileWriter::TTextFileWriter(TTextFileWriter&&) noexcept = default;
TTextFileWriter& TTextFileWriter::operator=(TTextFileWriter&&) noexcept = default;

void TTextFileWriter::WriteThrough(std::string_view bytes) {
  if (!buffer_) {
    bytesWritten_ += bytes.size();  // a writer for a follower only
    return;
  }
  const char* data = bytes.data();
  std::size_t count = bytes.size();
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
  if (options_.Observer) options_.Observer(std::string_view(bytes, count));
  if (background_) {
    background_->Hand(buffer_, count);  // bytes is the buffer
  } else {
    file_.Write(bytes, count);
  }
  bytesWritten_ += count;
}

void TTextFileWriter::Close() {
  if (!file_.IsOpen() && !background_) return;
  try {
    if (used_ > 0) WriteOut(buffer_.get(), std::exchange(used_, 0));
    if (background_) background_->Finish();
  } catch (...) {
    // Closed quietly; a temporary file goes.
    const TOpenFile dropped(std::move(file_));
    background_.reset();
    throw;
  }
  background_.reset();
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
    if (position_ >= chunk_.size() && !Refill()) return !overLimit_;
    while (position_ < chunk_.size()) {
      const char c = chunk_[position_];
      if (c == kCtrlZ) {
        ended_ = true;  // left in place: the next call sees the end of the data
        return true;
      }
      ++position_;
      if (c == '\n') return true;
      if (c != '\r') line.push_back(c);
    }
  }
}

// ---- Reading in pieces ------------------------------------------------------

void ReadFileInPieces(const std::string& path, const std::function<void(std::string_view piece)>& use) {
  TOpenFile file = TOpenFile::ForReading(path);
  constexpr std::size_t kPiece = 1 << 20;
  const std::unique_ptr<char[]> piece(new char[kPiece]);
  for (;;) {
    const std::size_t got = file.Read(piece.get(), kPiece);
    if (got > 0) use(std::string_view(piece.get(), got));
    if (got < kPiece) return;
  }
}

}  // namespace leiterbahn
