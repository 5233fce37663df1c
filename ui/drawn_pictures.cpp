/*
 * Draws the window's two built-in pictures with QPainter onto fixed-size images. The corner mark
 * starts fully transparent and gets two red filled bars. The icon starts white and gets a blue
 * disc and a ring of rays around the centre (34, 47), followed by one long horizontal beam.
 */
#include "drawn_pictures.h"

#include <QPainter>
#include <QPointF>
#include <cmath>
#include <numbers>

QImage DrawCornerMark() {
  QImage mark(126, 129, QImage::Format_ARGB32);
  mark.fill(Qt::transparent);
  QPainter painter(&mark);
  painter.fillRect(6, 7, mark.width() - 6, 8, QColor::fromRgba(kCornerMarkRed));   // along the top
  painter.fillRect(6, 7, 8, mark.height() - 7, QColor::fromRgba(kCornerMarkRed));  // down the left side
  return mark;
}

QImage DrawProgramIcon() {
  constexpr QRgb kBlue = 0xFF0000FF;
  QImage icon(100, 95, QImage::Format_RGB32);
  icon.fill(Qt::white);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QPointF centre(34, 47);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgb(kBlue));
  painter.drawEllipse(centre, 15, 15);

  QPen ray(QColor::fromRgb(kBlue), 4, Qt::SolidLine, Qt::FlatCap);
  painter.setPen(ray);
  // Twelve short rays, every 30 degrees; the one pointing right is the beam.
  for (int step = 1; step < 12; ++step) {
    const double angle = step * std::numbers::pi / 6;
    const QPointF direction(std::cos(angle), -std::sin(angle));
    painter.drawLine(centre + 20 * direction, centre + 31 * direction);
  }
  painter.drawLine(centre + QPointF(20, 0), QPointF(98, centre.y()));
  return icon;
}
