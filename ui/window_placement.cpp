#include "window_placement.h"

namespace {

// The start of a stretch of the given length inside [areaStart, areaStart +
// areaLength): kept where it fits, moved the least otherwise, and at the
// area's start when it is longer than the area.
int StartInside(int start, int length, int areaStart, int areaLength) {
  if (length >= areaLength) return areaStart;
  if (start < areaStart) return areaStart;
  if (start + length > areaStart + areaLength) return areaStart + areaLength - length;
  return start;
}

}  // namespace

QRect PlaceInside(const QRect& client, const QMargins& frame, const QRect& available) {
  const QRect framed = client.marginsAdded(frame);
  const int left = StartInside(framed.left(), framed.width(), available.left(), available.width());
  const int top = StartInside(framed.top(), framed.height(), available.top(), available.height());
  return QRect(QPoint(left + frame.left(), top + frame.top()), client.size());
}
