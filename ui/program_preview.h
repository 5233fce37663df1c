// "Vorschau": the back-plot of the program "G-Code speichern" would write,
// as the machine will work it (mirrored, rings, bands, at the line
// interval), with its machine time. MakeProgramPreview makes the program in
// memory, follows it with the measure of the completion message and replays
// it onto the back-plot (core/machine/backplot.h), as the converter's
// --backplot does; it runs on a worker thread, and a cancel ends it at the
// next picture line. TPreviewWindow shows the result.
//
//   std::atomic<bool> cancel = false;
//   TProgramPreview preview = MakeProgramPreview(job, values, [](std::int32_t line) {}, cancel);
//   window->Show(preview);   // preview.Plot: one pixel per cell, as --backplot draws it
#pragma once

#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "job/gcode_job.h"
#include "job/parameter_file.h"
#include "picture_view.h"

struct TProgramPreview {
  QImage Plot;       // one pixel per cell of the picture's frame, with the outline's margin
  QString TimeLine;  // as the completion message names it
};

// A preview ended by its cancel.
class EPreviewCancelled : public std::runtime_error {
 public:
  EPreviewCancelled() : std::runtime_error("Vorschau abgebrochen") {}
};

// progress(line) is called on the calling thread, at every picture line.
// Throws what a run throws (EGCodeError without a picture, a refused value),
// and EPreviewCancelled once cancel is set.
TProgramPreview MakeProgramPreview(const leiterbahn::TGCodeJob& job, const leiterbahn::TParameterFields& values,
                                   const std::function<void(std::int32_t line)>& progress,
                                   const std::atomic<bool>& cancel);

// The window of the preview: the plot shrunk to fit, the time under it.
class TPreviewWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TPreviewWindow(QWidget* owner);
  void Show(const TProgramPreview& preview);
  const QImage& Plot() const { return plot_; }

 private:
  QImage plot_;
  TPictureView* view_ = nullptr;
  QLabel* time_ = nullptr;
};
