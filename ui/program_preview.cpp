/*
 * Makes and shows the program preview. MakeProgramPreview plans the job once and writes the
 * program into a string while a TMachineTime follows the same run. It then hands one replay of
 * that text, under the planned job's burn rule, to a survey and then to the back-plot drawing, and
 * copies the plot row by row into an image. A set cancel flag throws EPreviewCancelled at each
 * written line and between stages. TPreviewWindow keeps the full plot and shows a copy fitted into
 * 800 x 600 above the time line.
 */
#include "program_preview.h"

#include <QVBoxLayout>
#include <memory>
#include <string>

#include "machine/backplot.h"
#include "machine/burn_rule.h"
#include "machine/gcode_replay.h"
#include "machine_time.h"
#include "raster/gcode_generator.h"
#include "raster/program_output.h"

using namespace leiterbahn;

namespace {

constexpr QSize kShownPlot(800, 600);

void StopIfCancelled(const std::atomic<bool>& cancel) {
  if (cancel) throw EPreviewCancelled();
}

QImage PlotImage(const TBackplot& plot) {
  QImage image(plot.Width(), plot.Height(), QImage::Format_BGR888);
  // The plot writes each of its rows straight into the image's scan line.
  for (std::int32_t y = 0; y < plot.Height(); ++y) plot.RowPixels(y, image.scanLine(y));
  return image;
}

}  // namespace

TProgramPreview MakeProgramPreview(const TGCodeJob& job, const TParameterFields& values,
                                   const std::function<void(std::int32_t line)>& progress,
                                   const std::atomic<bool>& cancel) {
  // Planned once, as "G-Code speichern" plans it: the plot's frame is the
  // planned job's, at its line interval.
  const TProgramPlan plan = PlanProgram(job, TMachineTime::Timer(values));
  std::string program;
  TProgramPreview preview;
  {
    // The machine time and the written run are confined to this block; only the line of text
    // leaves it.
    TMachineTime machineTime(plan.Job, values);
    const TWrittenProgram written = WriteProgram(
        plan, [&program] { return std::make_unique<TTextOutput>(program); },
        [&](std::int32_t line) {
          // Checking before reporting progress makes a cancel throw out of WriteProgram at the
          // next line.
          StopIfCancelled(cancel);
          progress(line);
        },
        machineTime.Following());
    // Checked again after writing, because a cancel may arrive after the last line's check.
    StopIfCancelled(cancel);
    preview.TimeLine = machineTime.Line(written);
  }
  StopIfCancelled(cancel);
  // The machine works the program by the rule of its firmware and tool, as --backplot replays it.
  const TReplayOptions options = BurnRuleOf(plan.Job, plan.Settings);
  // The replay captures program by reference, so the string must outlive both the survey and the
  // drawing.
  const TReplayRun run = [&](TReplaySink& sink) { return ReplayGCode(program, sink, options); };
  const TBackplotSurvey survey = SurveyProgram(run);
  StopIfCancelled(cancel);
  const TBackplot plot =
      DrawBackplot(run, BackplotFrameOf(plan.Job), survey, false, BackplotRowsOf(plan.Job), BackplotBeamOf(plan.Job));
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
  // PreviewSize never enlarges, so a small plot keeps its own size. plot_ keeps the full-size plot
  // for Plot().
  view_->SetPicture(plot_.scaled(shown, Qt::KeepAspectRatio, Qt::FastTransformation));
  time_->setText(preview.TimeLine);
  show();
  // raise brings an already open preview window to the front.
  raise();
}
