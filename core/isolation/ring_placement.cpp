#include "isolation/ring_placement.h"

namespace leiterbahn {

namespace {

double CellMiddleX(const TPlacement& placement, std::int32_t column) {
  return (placement.CellLeftX(column) + placement.CellRightX(column)) / 2;
}

}  // namespace

// The placement moves whole columns and rows: a scale of +1 or -1 per axis
// and a shift, read off columns 0 and 1 and rows 0 and 1.
TPictureToMachine PictureToMachineOf(const TPlacement& placement) {
  TPictureToMachine map;
  const double pitchX = placement.PitchX(), pitchY = placement.PitchY();
  if (!(pitchX > 0) || !(pitchY > 0)) return map;
  map.XFromX = (CellMiddleX(placement, 1) - CellMiddleX(placement, 0)) / pitchX;
  map.X0 = CellMiddleX(placement, 0) - map.XFromX * pitchX / 2;
  map.YFromY = (placement.RowY(1) - placement.RowY(0)) / pitchY;
  map.Y0 = placement.RowY(0) - map.YFromY * pitchY / 2;
  return map;
}

TPictureToMachine MachineToPictureOf(const TPlacement& placement) {
  const TPictureToMachine forward = PictureToMachineOf(placement);
  TPictureToMachine inverse;
  inverse.XFromX = 1 / forward.XFromX;
  inverse.X0 = -forward.X0 / forward.XFromX;
  inverse.YFromY = 1 / forward.YFromY;
  inverse.Y0 = -forward.Y0 / forward.YFromY;
  return inverse;
}

}  // namespace leiterbahn
