// The summary's measure and machine-time estimate on a thread of their own:
// the converter hands it each block of the program as the block is written
// and goes on generating, so measuring the program costs the run hardly any
// time where a second core is free. The figures are the ones TGCodeMeter and
// the estimate give for the same bytes.
//
//   TBackgroundMeter meter(ToolSwitchesOf(job), estimateSettings);
//   writerOptions.Observer = [&meter](std::string_view block) { meter.Feed(block); };
//   ...                                       // the program is written
//   TMeasuredProgram measured = meter.Finish();
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gcode_replay.h"
#include "gcode_summary.h"
#include "program_estimate.h"

namespace leiterbahn::cli {

struct TMeasuredProgram {
  TGCodeSummary Summary;
  // Missing, with the reason, when the replay refuses the program (a tool
  // command typed with G91, for instance): the program is written all the same.
  std::optional<TProgramEstimate> Estimate;
  std::string EstimateRefusal;
};

class TBackgroundMeter {
 public:
  TBackgroundMeter(const TToolSwitches& switches, const TEstimateSettings& estimate);
  // Stops the measure of a run that failed; nothing is reported.
  ~TBackgroundMeter();
  TBackgroundMeter(const TBackgroundMeter&) = delete;
  TBackgroundMeter& operator=(const TBackgroundMeter&) = delete;

  // Copies the block; waits while a few blocks are still to be measured, so
  // the memory stays small when measuring is the slower part.
  void Feed(std::string_view block);
  // Waits until every block is measured; throws what the measure threw.
  TMeasuredProgram Finish();

 private:
  static constexpr std::size_t kBlocksAhead = 4;

  void Measure();
  void MeasureBlock(std::string_view block);
  void Stop();

  TGCodeMeter meter_;
  TEstimateSink estimateSink_;
  std::optional<TReplayStream> estimateReplay_;  // emptied when the replay refuses the program
  std::string estimateRefusal_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> pending_;  // blocks to be measured, in order
  std::vector<std::string> spare_;   // measured blocks, kept for their memory
  bool stopping_ = false;
  std::exception_ptr error_;
  std::thread worker_;
};

}  // namespace leiterbahn::cli
