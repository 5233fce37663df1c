// Where a window goes on a screen: at its designed place where it fits, and
// otherwise moved just enough that it lies inside the screen's available
// area (the screen without its panels). Along a side where it cannot fit at
// all, its top or left edge goes to the area's, so that the title bar and
// the top-left controls stay reachable. The frame drawn around the window
// counts as part of it.
//
//   PlaceInside(QRect(412, 401, 882, 637), QMargins(), QRect(0, 0, 1366, 728))
//     -> QRect(412, 91, 882, 637)
#pragma once

#include <QMargins>
#include <QRect>

// client: the window's client area at its designed place; frame: the
// margins of the frame around it; returns the client area's new place.
QRect PlaceInside(const QRect& client, const QMargins& frame, const QRect& available);
