/*
 * Rereads a G-code program and checks it, draws it, or both. A replay closure reads the file anew
 * each time it is called, so the ring check or the plain verify, the survey and the drawing each
 * make their own pass. CheckWrittenProgram checks the program a conversion has just written
 * against its plan. ReplayProgram checks a program named by --replay, with a job or without one.
 * The back-plot is streamed into a PNG file row by row.
 */
#include "replay_commands.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "machine/backplot.h"
#include "machine/gcode_replay.h"
#include "machine/gcode_verify.h"
#include "machine/ring_verify.h"
#include "job/gcode_job.h"
#include "job/isolation_values.h"
#include "job/tool_switches.h"
#include "png_file.h"
#include "io/text_file.h"
#include "io/user_texts.h"
#include "run_files.h"

namespace leiterbahn::cli {

namespace {

// The job's rule of what burns, from its settings as the run reads them
// (a profile's mill by its cut depth); without a job the classic firmware's
// in the tool mode asked for.
TReplayOptions ReplayOptionsOf(const TCliOptions& options, const TGCodeJob* job, const TControllerSettings* settings) {
  // A job with settings takes precedence over a job alone; without a job, only the Z-feed tool
  // mode changes the default options.
  if (job != nullptr && settings != nullptr) return BurnRuleOf(*job, *settings);
  if (job != nullptr) return BurnRuleOf(*job);
  TReplayOptions replayOptions;
  if (options.ToolMode == kToolModeZFeed) replayOptions.ZFeed = kZFeedHeights;
  return replayOptions;
}

TCheckResult CheckProgram(const std::string& program, const TCliOptions& options, const TGCodeJob* job,
                          const TControllerSettings* settings) {
  const TReplayOptions replayOptions = ReplayOptionsOf(options, job, settings);
  // A read error thrown during any pass is given a message that names the file as the replayed
  // program.
  const TReplayRun run = [&](TReplaySink& sink) {
    return NamingTheFile(
        [&](const std::string& reason) { return FileNotReadText(kRoleReplayedProgram, program, reason); },
        [&] { return ReplayGCodeFile(program, sink, replayOptions); });
  };
  TCheckResult result;
  // A job that asks for rings gets the ring check instead of the plain verify. Without a job,
  // --verify produces no report and Passed stays true.
  if (options.Verify && job != nullptr && AsksForRings(*job)) {
    const TRingCheck check = VerifyRings(run, *job);
    result.Text = RingCheckText(check, *job);
    result.Passed = check.Passed();
  } else if (options.Verify && job != nullptr) {
    const TVerifyTarget target = VerifyTargetOf(*job);
    const TVerifyReport report = Verify(run, target);
    result.Text = VerifyReportText(report, target);
    result.Passed = report.Passed();
  }
  if (options.Backplot) {
    const TBackplotSurvey survey = SurveyProgram(run);
    // Without a job, the frame is fitted around the surveyed work at --pitch, or at the default
    // pitch when none is given.
    const TCellFrame frame =
        job != nullptr ? BackplotFrameOf(*job)
                       : BackplotFrameAround(survey, options.Pitch.value_or(kDefaultReplayPitch), options.BackplotTravel);
    const TBackplot plot = DrawBackplot(run, frame, survey, options.BackplotTravel,
                                        job != nullptr ? BackplotRowsOf(*job) : TPlotRows::YDownwards,
                                        job != nullptr ? BackplotBeamOf(*job) : 0);
    // The row callback holds plot by reference and is used only inside this block, while plot
    // still exists.
    const TPngRows rows{plot.Width(), plot.Height(),
                        [&plot](std::int32_t y, std::uint8_t* into) { plot.RowPixels(y, into); }};
    // The frame's pitches become the PNG's millimetres per pixel.
    NamingTheFile(
        [&](const std::string& reason) { return FileNotWrittenText(kRoleBackplot, *options.Backplot, reason); },
        [&] { WritePngFile(*options.Backplot, rows, frame.PitchX, frame.PitchY); });
  }
  return result;
}

}  // namespace

TCheckResult CheckWrittenProgram(const TCliOptions& options, const TProgramPlan& plan) {
  // Without either option, the result has empty text and Passed set to true.
  if (!options.Verify && !options.Backplot) return {};
  const TGCodeJob& job = plan.Job;
  std::error_code ignored;
  // A name that is not a regular file is refused with a runtime_error before any replay begins.
  if (!std::filesystem::is_regular_file(job.OutputFileName, ignored))
    throw std::runtime_error("--verify und --backplot lesen das Programm wieder ein; " + job.OutputFileName +
                             " ist keine Datei, die sich wieder lesen lässt");
  return CheckProgram(job.OutputFileName, options, &job, &plan.Settings);
}

TCheckResult ReplayProgram(const TCliOptions& options, const TGCodeJob* job) {
  // A Z-feed job's settings, read as a run reads them, give its mill's heights.
  std::optional<TControllerSettings> settings;
  // Only Z-feed jobs read controller settings; other jobs take their burn rule from the job alone.
  if (job != nullptr && job->ToolMode == kToolModeZFeed) settings = ControllerSettingsOf(*job);
  // options.Replay is dereferenced here, so the caller must have set it.
  return CheckProgram(*options.Replay, options, job, settings ? &*settings : nullptr);
}

}  // namespace leiterbahn::cli
