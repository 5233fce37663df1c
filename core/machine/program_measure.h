// The figures of a program taken while it is made: the measure of
// gcode_summary.h (lines, bytes, path with the tool on and off, time at the
// programmed feeds) and the machine-time estimate of program_estimate.h.
// It follows the program's writes (line_follower.h), each line as it comes,
// so its figures are the ones both give when they read the written bytes:
// the same terms are added in the same order. The converter and the window
// have it follow a second run of the program on a thread of its own, which
// writes nothing (WriteProgram in raster/gcode_generator.h), so that the
// measure costs the writing run nothing.
//
//   TProgramMeasure measure(ToolSwitchesOf(job), estimateSettings);
//   WriteProgram(PlanProgram(job), open, progress, {&measure, nullptr});
//   TMeasuredProgram measured = measure.Finish();
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/line_follower.h"
#include "machine/gcode_replay.h"
#include "machine/gcode_summary.h"
#include "machine/program_estimate.h"

namespace leiterbahn {

struct TMeasuredProgram {
  TGCodeSummary Summary;
  // Missing, with the reason, when the replay refuses the program (a tool
  // command typed with G91, for instance): the program is written all the same.
  std::optional<TProgramEstimate> Estimate;
  std::string EstimateRefusal;
};

class TProgramMeasure final : public TLineFollower {
 public:
  TProgramMeasure(const TToolSwitches& switches, const TEstimateSettings& estimate);
  TProgramMeasure(const TProgramMeasure&) = delete;
  TProgramMeasure& operator=(const TProgramMeasure&) = delete;

  void Text(std::string_view bytes) override;
  void FormLine(const TLineForm& form, std::string_view line, double x, double y) override;

  // The figures of everything followed so far.
  TMeasuredProgram Finish();

 private:
  template <typename TFeed>
  void FeedEstimate(TFeed feed);

  TGCodeMeter meter_;
  TEstimateSink estimateSink_;
  std::optional<TReplayStream> estimateReplay_;  // emptied when the replay refuses the program
  std::string estimateRefusal_;
};

}  // namespace leiterbahn
