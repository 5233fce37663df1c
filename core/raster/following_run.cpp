/*
 * Runs a job's program a second time on a worker thread of its own, handing every write to a
 * follower through a TFollowerOutput and writing no file. The progress callback checks a stop flag
 * at each picture line. A stop leaves the run through a private exception. Any other error is kept
 * for Finish to rethrow.
 */
#include "raster/following_run.h"

namespace leiterbahn {

namespace {

// Ends a run that is stopped; never leaves the worker.
struct TStopped {};

}  // namespace

TFollowingRun::TFollowingRun(const TProgramPlan& plan, TLineFollower& follower, const TGCodeProgress& progress)
    : worker_([this, &plan, &follower, progress] { Run(plan, follower, progress); }) {}

TFollowingRun::~TFollowingRun() {
  Stop();
  if (worker_.joinable()) worker_.join();
}

void TFollowingRun::Run(const TProgramPlan& plan, TLineFollower& follower, const TGCodeProgress& progress) {
  const auto stopWhenAsked = [this, &progress](std::int32_t line) {
    // Throwing from the callback unwinds WriteProgram at the next picture line; the catch below
    // swallows it, so a stopped run reports no error.
    if (stopping_.load(std::memory_order_relaxed)) throw TStopped();
    if (progress) progress(line);
  };
  try {
    WriteProgram(plan, [&follower] { return std::make_unique<TFollowerOutput>(follower); }, stopWhenAsked);
  } catch (const TStopped&) {
  } catch (...) {
    // Kept until Finish joins the worker, which orders this write before the read there.
    error_ = std::current_exception();
  }
}

void TFollowingRun::Finish() {
  worker_.join();
  if (error_) std::rethrow_exception(error_);
}

}  // namespace leiterbahn
