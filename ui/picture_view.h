// TPictureView: an image control that draws its picture at the picture's
// own size from its top-left corner, never enlarged and never centred;
// whatever lies beyond the control is cut off and transparent pixels show
// the window behind. The preview (Image1) gets its picture already shrunk by
// PreviewPicture, so large pictures cost one small copy per repaint.
//
//   TPictureView* view = new TPictureView(parent);
//   view->SetPicture(PreviewPicture(preview, QSize(609, 377)));
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

#include "picture/bitmap24.h"

// The size a picture is shown at in an area: its own size when it fits,
// otherwise shrunk keeping its proportions, with a = width / height:
// wider than tall -> area width and trunc(width / a), then, if that is still
// too tall, area height and trunc(height * a); otherwise the other way round.
// 1000 x 800 in 609 x 377 -> 471 x 377; 1200 x 300 -> 609 x 152.
QSize PreviewSize(QSize picture, QSize area);

// The picture at PreviewSize(picture, area), made by dropping whole rows and
// columns (no averaging). An empty picture gives a null image.
QImage PreviewPicture(const leiterbahn::TBitmap24& picture, QSize area);

class TPictureView : public QWidget {
  Q_OBJECT

 public:
  explicit TPictureView(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};
