#include "picture/bmp_row_reader.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

#include "picture/bmp_rows.h"

namespace leiterbahn {

using bmp::PictureRow;

namespace {

// Rows read at their offsets are read in larger pieces than rows read
// forward: each piece costs a seek, and the thread's one buffer is taken
// once. A 107 MB picture is read and classed in about two thirds of the time
// that 128 KiB pieces took.
constexpr std::size_t kSoughtPiece = 512u << 10;

}  // namespace

TRowReader::TRowReader(std::unique_ptr<TFileBytes> file, const bmp::TBmpLayout& layout, std::uintmax_t fileSize,
                       const TPixelClassifier& classes, std::shared_ptr<TClassedPicture> picture, std::string name)
    : file_(std::move(file)),
      layout_(layout),
      classes_(classes),
      black_(classes.Classify(0, 0, 0)),
      picture_(std::move(picture)),
      arrival_(std::make_shared<TRowArrival>()),
      name_(std::move(name)) {
  const std::uintmax_t dataBytes = fileSize > layout.DataOffset ? fileSize - layout.DataOffset : 0;
  rowsInFile_ = static_cast<std::int32_t>(std::min<std::uintmax_t>(layout.Height, dataBytes / layout.RowStride));
  picture_->ExpectRows(arrival_);
  thread_ = std::thread([this] { Run(); });
}

TRowReader::~TRowReader() {
  stop_.store(true, std::memory_order_relaxed);
  thread_.join();
}

void TRowReader::Run() {
  try {
    ReadRows();
  } catch (const std::bad_alloc&) {
    arrival_->Failed(std::make_exception_ptr(EBmpError(TBmpError::OutOfMemory, OutOfMemoryReadingText(name_))));
  } catch (const EByteSourceError&) {
    arrival_->Failed(std::make_exception_ptr(EBmpError(TBmpError::Truncated, kStreamReadErrorText)));
  } catch (...) {
    arrival_->Failed(std::current_exception());
  }
}

void TRowReader::ReadRows() {
  bmp::TRowClasser classer(layout_, classes_);
  const std::int32_t height = layout_.Height;
  const auto rowsPerPiece = static_cast<std::int32_t>(std::max<std::size_t>(1, kSoughtPiece / layout_.RowStride));
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(rowsPerPiece) * layout_.RowStride);
  // The file row that holds picture row y.
  const auto fileRow = [this](std::int32_t y) { return PictureRow(layout_, y); };
  for (std::int32_t top = 0; top < height; top += rowsPerPiece) {
    if (stop_.load(std::memory_order_relaxed)) {
      arrival_->Failed(std::make_exception_ptr(std::logic_error("TRowReader: stopped before the last row")));
      return;
    }
    const std::int32_t bottom = std::min(height, top + rowsPerPiece);
    // The piece's rows are one stretch of the file, in either order.
    const std::int32_t first = std::min(fileRow(top), fileRow(bottom - 1));
    const std::int32_t last = std::min(std::max(fileRow(top), fileRow(bottom - 1)), rowsInFile_ - 1);
    const std::int32_t rows = first <= last ? ReadFileRows(first, last - first + 1, piece.data()) : 0;
    for (std::int32_t y = top; y < bottom; ++y)
      if (fileRow(y) < first || fileRow(y) >= first + rows) picture_->FillRow(y, black_);
    for (std::int32_t i = 0; i < rows; ++i)
      classer.ClassRow(piece.data() + static_cast<std::size_t>(i) * layout_.RowStride, PictureRow(layout_, first + i),
                       *picture_);
    arrival_->Arrived(bottom);
  }
}

// Reads count rows from the file's row first on; returns how many whole
// rows there were (fewer where the file has been cut short meanwhile).
std::int32_t TRowReader::ReadFileRows(std::int32_t first, std::int32_t count, std::uint8_t* into) {
  const std::size_t offset = layout_.DataOffset + static_cast<std::size_t>(first) * layout_.RowStride;
  const std::size_t got = file_->ReadAt(offset, {into, static_cast<std::size_t>(count) * layout_.RowStride});
  return static_cast<std::int32_t>(got / layout_.RowStride);
}

}  // namespace leiterbahn
