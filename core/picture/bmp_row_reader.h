// TRowReader: a regular file's uncompressed rows read from the picture's
// top down on a thread of its own, each piece of rows at its offset in the
// file (TFileBytes::ReadAt), and classed into a picture that hands each
// row out once it is there (TRowArrival). A run can so make its program
// from the first rows while the rest are read. Rows beyond the file's end
// are black, as when the file is read forward; a read error reaches whoever
// waits for a row, with the reader's text.
//
//   auto reading = std::make_shared<TRowReader>(std::move(file), layout, fileSize, classes, picture, path);
//   picture->Row(y);   // waits for row y
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "picture/bmp_headers.h"
#include "picture/byte_source.h"
#include "picture/classed_picture.h"

namespace leiterbahn {

class TRowReader {
 public:
  // Starts reading at once. picture has the layout's size; name is what the
  // out-of-memory text calls the file.
  TRowReader(std::unique_ptr<TFileBytes> file, const bmp::TBmpLayout& layout, std::uintmax_t fileSize,
             const TPixelClassifier& classes, std::shared_ptr<TClassedPicture> picture, std::string name);
  // Stops the reading; rows not yet read are then refused.
  ~TRowReader();
  TRowReader(const TRowReader&) = delete;
  TRowReader& operator=(const TRowReader&) = delete;

 private:
  void Run();
  void ReadRows();
  std::int32_t ReadFileRows(std::int32_t first, std::int32_t count, std::uint8_t* into);

  const std::unique_ptr<TFileBytes> file_;
  const bmp::TBmpLayout layout_;
  const TPixelClassifier classes_;
  const TPixelClass black_;  // of the rows the file lacks
  const std::shared_ptr<TClassedPicture> picture_;
  const std::shared_ptr<TRowArrival> arrival_;
  const std::string name_;
  std::int32_t rowsInFile_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace leiterbahn
