#include "raster/following_run.h"

namespace leiterbahn {

namespace {

// Ends a run that is stopped; never leaves the worker.
struct TStopped {};

}  // namespace

TFollowingRun::TFollowingRun(const TGCodeJob& job, TLineFollower& follower, const TGCodeProgress& progress,
                             const TRingPlan* rings)
    : worker_([this, &job, &follower, progress, rings] { Run(job, follower, progress, rings); }) {}

TFollowingRun::~TFollowingRun() {
  Stop();
  if (worker_.joinable()) worker_.join();
}

void TFollowingRun::Run(const TGCodeJob& job, TLineFollower& follower, const TGCodeProgress& progress,
                        const TRingPlan* rings) {
  const auto stopWhenAsked = [this, &progress](std::int32_t line) {
    if (stopping_.load(std::memory_order_relaxed)) throw TStopped();
    if (progress) progress(line);
  };
  try {
    Generate(
        job, rings, [&follower] { return std::make_unique<TFollowerOutput>(follower); }, stopWhenAsked, nullptr);
  } catch (const TStopped&) {
  } catch (...) {
    error_ = std::current_exception();
  }
}

void TFollowingRun::Finish() {
  worker_.join();
  if (error_) std::rethrow_exception(error_);
}

}  // namespace leiterbahn
