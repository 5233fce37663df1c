// A second run of a program, on a thread of its own, that writes nothing and
// only hands the program to a follower (line_follower.h, through the
// follower side of program_output.h). The generator
// makes the same program from the same job every time, so a follower fed by
// this run sees exactly the writes of the run that writes the file, while
// that run goes on at the speed of the file alone. Making the program a
// second time costs less than handing every line of the first run over to
// another thread.
//
// WriteProgram (gcode_generator.h) runs one beside the run that writes.
//
//   TProgramMeasure measure(ToolSwitchesOf(job), estimateSettings);
//   const TProgramPlan plan = PlanProgram(job);
//   TFollowingRun following(plan, measure);  // starts at once
//   following.Finish();                      // the measure now has it all
#pragma once

#include <atomic>
#include <exception>
#include <thread>

#include "raster/gcode_generator.h"
#include "io/line_follower.h"

namespace leiterbahn {

class TFollowingRun {
 public:
  // The plan, the follower and what the progress callback refers to are
  // the caller's, kept until Finish() returns or this is dropped.
  // progress(y), which may be empty, is called on the run's thread at the
  // start of each picture line, as WriteProgram calls it.
  TFollowingRun(const TProgramPlan& plan, TLineFollower& follower, const TGCodeProgress& progress = nullptr);
  // A run not finished (the writing run failed) is stopped at its next
  // picture line and waited for; its errors are dropped.
  ~TFollowingRun();
  TFollowingRun(const TFollowingRun&) = delete;
  TFollowingRun& operator=(const TFollowingRun&) = delete;

  // Asks the run to stop at the start of its next picture line.
  void Stop() { stopping_.store(true, std::memory_order_relaxed); }
  // Waits for the run to end; throws what it threw. A run stopped before
  // its end throws nothing.
  void Finish();

 private:
  void Run(const TProgramPlan& plan, TLineFollower& follower, const TGCodeProgress& progress);

  std::atomic<bool> stopping_{false};
  std::exception_ptr error_;
  std::thread worker_;  // last: it starts once the rest is made
};

}  // namespace leiterbahn
