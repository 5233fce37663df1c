// The summary's measure and machine-time estimate on threads of their own:
// the converter hands it each block of the program as the block is written
// and goes on generating, so measuring the program costs the run hardly any
// time where a second core is free. The measure and the estimate's replay
// each run on a thread of their own and see every block in order: on a long
// program either alone takes about as long as writing it, so one after the
// other on one thread would make the run wait for them. The figures are the
// ones TGCodeMeter and the estimate give for the same bytes.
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
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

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

  // Copies the block; waits while a few blocks are still to be measured by
  // either thread, so the memory stays small when measuring is the slower part.
  void Feed(std::string_view block);
  // Waits until every block is measured; throws what the measure threw.
  TMeasuredProgram Finish();

 private:
  static constexpr std::size_t kBlocksAhead = 4;
  // One copy of a block, shared by both threads; freed when both are done.
  using TBlock = std::shared_ptr<const std::string>;

  // The blocks one thread has still to take, in order.
  struct TLane {
    std::deque<TBlock> Pending;
    std::thread Worker;
  };

  void StartLane(TLane& lane, void (TBackgroundMeter::*measure)(std::string_view));
  void Work(TLane& lane, void (TBackgroundMeter::*measure)(std::string_view));
  void MeasureSummary(std::string_view block);
  void MeasureEstimate(std::string_view block);
  bool LanesFull() const;
  void Stop();

  // Used only by the summary's thread until Finish().
  TGCodeMeter meter_;
  // Used only by the estimate's thread until Finish().
  TEstimateSink estimateSink_;
  std::optional<TReplayStream> estimateReplay_;  // emptied when the replay refuses the program
  std::string estimateRefusal_;

  std::mutex mutex_;
  std::condition_variable changed_;
  TLane summaryLane_;
  TLane estimateLane_;
  bool stopping_ = false;
  std::exception_ptr error_;
};

}  // namespace leiterbahn::cli
