/*
 * Shrinks a 24-bit picture for the preview and shows an image at its own size. PreviewSize chooses
 * the shown size. PreviewPicture samples the source at whole rows and columns into a BGR image of
 * that size. TPictureView only stores the image and paints it at the top-left on each repaint.
 */
#include "picture_view.h"

#include <QPainter>
#include <cstdint>
#include <cstring>

using leiterbahn::TBitmap24;

QSize PreviewSize(QSize picture, QSize area) {
  const int width = picture.width();
  const int height = picture.height();
  // An empty or negative size gives 0 x 0, which PreviewPicture turns into a null image.
  if (width <= 0 || height <= 0) return QSize(0, 0);
  if (width <= area.width() && height <= area.height()) return picture;
  const double a = static_cast<double>(width) / height;
  int shownWidth = 0;
  int shownHeight = 0;
  if (width > height) {
    shownWidth = area.width();
    shownHeight = static_cast<int>(area.width() / a);
    if (shownHeight > area.height()) {
      shownHeight = area.height();
      shownWidth = static_cast<int>(area.height() * a);
    }
  } else {
    // Taller than wide: 300 x 900 in 609 x 377 gives a = 1/3, so 377 high and trunc(377 / 3) = 125
    // wide.
    shownHeight = area.height();
    shownWidth = static_cast<int>(area.height() * a);
    if (shownWidth > area.width()) {
      shownWidth = area.width();
      shownHeight = static_cast<int>(area.width() / a);
    }
  }
  return QSize(shownWidth, shownHeight);
}

QImage PreviewPicture(const TBitmap24& picture, QSize area) {
  const QSize shown = PreviewSize(QSize(picture.Width(), picture.Height()), area);
  if (shown.isEmpty()) return QImage();
  QImage image(shown, QImage::Format_BGR888);  // the byte order of TBitmap24
  const std::int64_t width = picture.Width();
  const std::int64_t height = picture.Height();
  for (int y = 0; y < shown.height(); ++y) {
    // The 64-bit product keeps y × height from overflowing int. Example: row 376 of 377 shown rows
    // from 800 source rows reads row 300800 / 377 = 797.
    const std::uint8_t* source = picture.Row(static_cast<std::int32_t>(y * height / shown.height()));
    std::uint8_t* target = image.scanLine(y);
    // When the width is unchanged, the row is copied whole instead of pixel by pixel.
    if (shown.width() == width) {
      std::memcpy(target, source, picture.RowBytes());
      continue;
    }
    for (int x = 0; x < shown.width(); ++x) {
      const std::uint8_t* pixel = source + (x * width / shown.width()) * TBitmap24::BytesPerPixel;
      std::memcpy(target + x * TBitmap24::BytesPerPixel, pixel, TBitmap24::BytesPerPixel);
    }
  }
  return image;
}

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {
  // Mouse events pass through to whatever lies under the view.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TPictureView::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void TPictureView::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), picture_);
}
