// The two pictures the window draws itself: the red corner mark over the
// preview's top-left corner (Image2) and the program's icon, a blue laser
// burst. Both are drawn without smoothing, so they hold only their own colours.
//
//   QImage mark = DrawCornerMark();    // 126 x 129, white is transparent
//   QImage icon = DrawProgramIcon();   // 100 x 95, pure blue on white
#pragma once

#include <QColor>
#include <QImage>

// RGB (237, 28, 36): the corner mark's strokes.
inline constexpr QRgb kCornerMarkRed = 0xFFED1C24;

// White with an 8-pixel stroke along the top (rows 7 to 14, from column 6 to
// the right edge) and one down the left side (columns 6 to 13, from row 7 to
// the bottom); the white is fully transparent.
QImage DrawCornerMark();

// A filled disc with short rays all round and one long ray to the right,
// RGB (0, 0, 255) on white.
QImage DrawProgramIcon();
