// The figures of a program taken while it is written: the measure of
// gcode_summary.h (lines, bytes, path with the tool on and off, time at the
// programmed feeds) and the machine-time estimate of program_estimate.h.
// It follows the writer (line_follower.h), so the figures come from the run
// itself and are the ones both give when they read the written bytes. Both
// go along on the writing thread: the lines of the known forms cost them
// little, less than handing them over to another thread would.
//
//   TProgramMeasure measure(ToolSwitchesOf(job), estimateSettings);
//   TTextFileWriter out(file, {.BufferSize = 64 * 1024, .Follower = &measure});
//   ...                                       // the program is written
//   TMeasuredProgram measured = measure.Finish();
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gcode_replay.h"
#include "gcode_summary.h"
#include "line_follower.h"
#include "program_estimate.h"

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
