#include "picture/line_interval.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <vector>

#include "picture/pixel_class.h"

namespace leiterbahn {

namespace {

// Picture cells From ... To - 1 along one side.
struct TSpan {
  std::int32_t From = 0;
  std::int32_t To = 0;
  std::int64_t Length() const { return To - From; }
  bool Empty() const { return From == To; }
};

// Along one side (columns or rows), per interval cell: the picture cells
// belonging to it (Own, perhaps none) and those its class is read from.
struct TSide {
  std::vector<TSpan> Own;
  std::vector<TSpan> Read;
};

std::int32_t IntervalCellOf(std::int32_t cell, double pitch, double interval) {
  return static_cast<std::int32_t>(std::floor((cell + 0.5) * pitch / interval));
}

TSide SideOf(std::int32_t cells, double pitch, double interval) {
  TSide side;
  if (cells == 0) return side;
  const double covering = std::ceil(cells * pitch / interval - 1e-9);
  if (!(covering < std::numeric_limits<std::int32_t>::max()))
    throw std::invalid_argument("line interval: too many cells for a picture");
  const std::int32_t count = std::max(static_cast<std::int32_t>(covering), IntervalCellOf(cells - 1, pitch, interval) + 1);
  side.Own.assign(static_cast<std::size_t>(count), {});
  for (std::int32_t cell = 0; cell < cells; ++cell) {
    TSpan& own = side.Own[static_cast<std::size_t>(IntervalCellOf(cell, pitch, interval))];
    if (own.Empty()) own.From = cell;
    own.To = cell + 1;
  }
  side.Read = side.Own;
  for (std::int32_t j = 0; j < count; ++j) {
    TSpan& read = side.Read[static_cast<std::size_t>(j)];
    if (!read.Empty()) continue;
    const auto under = static_cast<std::int32_t>(std::floor((j + 0.5) * interval / pitch));
    read.From = std::clamp(under, 0, cells - 1);
    read.To = read.From + 1;
  }
  return side;
}

// The copper cells of a row before column x, for columns asked in rising
// order (asked lower, it starts the row again); the row's runs are found a
// word at a time as the columns pass them.
class TCopperBefore {
 public:
  TCopperBefore(const TClassedRow& row, std::int32_t width) : row_(row), width_(width) { Restart(); }

  std::int64_t At(std::int32_t x) {
    if (x < asked_) Restart();
    asked_ = x;
    while (runFrom_ < width_ && runTo_ <= x) {
      before_ += runTo_ - runFrom_;
      FindRun(runTo_);
    }
    return before_ + std::max(0, x - runFrom_);
  }

 private:
  void Restart() {
    before_ = 0;
    asked_ = 0;
    FindRun(0);
  }
  void FindRun(std::int32_t from) {
    runFrom_ = row_.RunEnd(from, width_, TPixelClass::Free);
    runTo_ = row_.RunEnd(runFrom_, width_, TPixelClass::Copper);
  }

  TClassedRow row_;
  std::int32_t width_;
  std::int32_t asked_ = 0;
  std::int32_t runFrom_ = 0;  // the next run not yet counted in before_
  std::int32_t runTo_ = 0;
  std::int64_t before_ = 0;
};

// Adds each interval column's copper on picture row y to copper.
void AddRowCopper(const TClassedRow& row, std::int32_t width, const std::vector<TSpan>& columns,
                  std::vector<std::int64_t>& copper) {
  TCopperBefore from(row, width), to(row, width);
  for (std::size_t j = 0; j < columns.size(); ++j) copper[j] += to.At(columns[j].To) - from.At(columns[j].From);
}

void WriteRow(TClassedPicture& classes, std::int32_t y, const std::vector<bool>& isCopper,
              std::vector<std::uint8_t>& pixels) {
  static const TPixelClassifier kDarkIsCopper(128);
  for (std::size_t j = 0; j < isCopper.size(); ++j)
    std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(j * 3), 3, isCopper[j] ? std::uint8_t{0} : std::uint8_t{255});
  classes.ClassRow(y, pixels.data(), kDarkIsCopper);
}

}  // namespace

TIntervalPicture ResampleToInterval(const TClassedPicture& classes, double pitchX, double pitchY, double intervalMm) {
  const auto usable = [](double value) { return std::isfinite(value) && value > 0; };
  if (!usable(pitchX) || !usable(pitchY) || !usable(intervalMm))
    throw std::invalid_argument("line interval: pitches and interval must be finite and above 0");
  classes.AwaitRows();
  const TSide columns = SideOf(classes.Width(), pitchX, intervalMm);
  const TSide rows = SideOf(classes.Height(), pitchY, intervalMm);
  const auto width = static_cast<std::int32_t>(columns.Own.size());
  const auto height = static_cast<std::int32_t>(rows.Own.size());
  TIntervalPicture result;
  result.Classes = TClassedPicture(width, height, TPixelClass::Free);
  std::vector<std::int64_t> copper(columns.Own.size());
  std::vector<bool> isCopper(columns.Own.size());
  std::vector<std::uint8_t> pixels(columns.Own.size() * 3);
  for (std::int32_t i = 0; i < height; ++i) {
    const TSpan& readRows = rows.Read[static_cast<std::size_t>(i)];
    std::fill(copper.begin(), copper.end(), 0);
    for (std::int32_t y = readRows.From; y < readRows.To; ++y)
      AddRowCopper(classes.Row(y), classes.Width(), columns.Read, copper);
    for (std::size_t j = 0; j < copper.size(); ++j) {
      const std::int64_t cells = readRows.Length() * columns.Read[j].Length();
      isCopper[j] = 2 * copper[j] >= cells;
      // Read equals Own where the interval cell owns picture cells at all.
      if (rows.Own[static_cast<std::size_t>(i)].Empty() || columns.Own[j].Empty()) continue;
      if (isCopper[j])
        result.CopperGained += cells - copper[j];
      else
        result.CopperLost += copper[j];
    }
    WriteRow(result.Classes, i, isCopper, pixels);
  }
  return result;
}

}  // namespace leiterbahn
