#include "program_preview.h"

#include <QVBoxLayout>
#include <memory>
#include <string>

#include "job/interval_job.h"
#include "machine/backplot.h"
#include "machine/gcode_replay.h"
#include "machine_time.h"
#include "raster/gcode_generator.h"
#include "raster/program_output.h"

using namespace leiterbahn;

namespace {

// The generator's copper command in Z-feed mode is "G01 Z0.05 F...".
constexpr double kZFeedWorkHeight = 0.05;
constexpr QSize kShownPlot(800, 600);

void StopIfCancelled(const std::atomic<bool>& cancel) {
  if (cancel) throw EPreviewCancelled();
}

QImage PlotImage(const TBackplot& plot) {
  QImage image(plot.Width(), plot.Height(), QImage::Format_BGR888);
  for (std::int32_t y = 0; y < plot.Height(); ++y) plot.RowPixels(y, image.scanLine(y));
  return image;
}

}  // namespace

TProgramPreview MakeProgramPreview(const TGCodeJob& job, const TParameterFields& values,
                                   const std::function<void(std::int32_t line)>& progress,
                                   const std::atomic<bool>& cancel) {
  // Resampled once at a line interval, for the run and the plot's frame alike.
  const TGCodeJob runJob = AtLineInterval(job);
  std::string program;
  TProgramPreview preview;
  {
    TMachineTime machineTime(runJob, values);
    Generate(
        runJob, [&program] { return std::make_unique<TTextOutput>(program); },
        [&](std::int32_t line) {
          StopIfCancelled(cancel);
          progress(line);
        },
        nullptr);
    StopIfCancelled(cancel);
    preview.TimeLine = machineTime.Line();
  }
  StopIfCancelled(cancel);
  TReplayOptions options;
  if (runJob.ToolMode == kToolModeZFeed) options.ZWorkHeight = kZFeedWorkHeight;
  const TReplayRun run = [&](TReplaySink& sink) { return ReplayGCode(program, sink, options); };
  const TBackplotSurvey survey = SurveyProgram(run);
  StopIfCancelled(cancel);
  const TBackplot plot =
      DrawBackplot(run, BackplotFrameOf(runJob), survey, false, BackplotRowsOf(runJob), BackplotBeamOf(runJob));
  preview.Plot = PlotImage(plot);
  return preview;
}

TPreviewWindow::TPreviewWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("PreviewWindow"));
  setWindowTitle(QStringLiteral("Vorschau des Programms"));
  auto* layout = new QVBoxLayout(this);
  view_ = new TPictureView(this);
  view_->setMinimumSize(kShownPlot);
  time_ = new QLabel(this);
  time_->setObjectName(QStringLiteral("PreviewTime"));
  time_->setWordWrap(true);
  layout->addWidget(view_, 1);
  layout->addWidget(time_);
}

void TPreviewWindow::Show(const TProgramPreview& preview) {
  plot_ = preview.Plot;
  const QSize shown = PreviewSize(plot_.size(), kShownPlot);
  view_->SetPicture(plot_.scaled(shown, Qt::KeepAspectRatio, Qt::FastTransformation));
  time_->setText(preview.TimeLine);
  show();
  raise();
}
