// The summary's measure on a thread of its own: the converter hands it each
// block of the program as the block is written and goes on generating, so
// measuring the program costs the run hardly any time where a second core is
// free. The figures are the ones TGCodeMeter gives for the same bytes.
//
//   TBackgroundMeter meter(ToolSwitchesOf(job));
//   writerOptions.Observer = [&meter](std::string_view block) { meter.Feed(block); };
//   ...                                       // the program is written
//   TGCodeSummary summary = meter.Finish();
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gcode_summary.h"

namespace leiterbahn::cli {

class TBackgroundMeter {
 public:
  explicit TBackgroundMeter(const TToolSwitches& switches);
  // Stops the measure of a run that failed; nothing is reported.
  ~TBackgroundMeter();
  TBackgroundMeter(const TBackgroundMeter&) = delete;
  TBackgroundMeter& operator=(const TBackgroundMeter&) = delete;

  // Copies the block; waits while a few blocks are still to be measured, so
  // the memory stays small when measuring is the slower part.
  void Feed(std::string_view block);
  // Waits until every block is measured; throws what the measure threw.
  TGCodeSummary Finish();

 private:
  static constexpr std::size_t kBlocksAhead = 4;

  void Measure();
  void Stop();

  TGCodeMeter meter_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> pending_;  // blocks to be measured, in order
  std::vector<std::string> spare_;   // measured blocks, kept for their memory
  bool stopping_ = false;
  std::exception_ptr error_;
  std::thread worker_;
};

}  // namespace leiterbahn::cli
