/*
 * Runs two consumers of the same program on two worker threads, one feeding the summary's meter
 * and the other the estimate's replay. Feed copies a block once and queues the shared copy on both
 * lanes, waiting while either lane holds kBlocksAhead blocks. Each worker takes its lane's blocks
 * in order under the single mutex, measures them with the lock released, and on a throw keeps the
 * first exception, empties both lanes and wakes every waiter. Finish joins both workers, rethrows
 * a kept error, then finishes the meter and the estimate; a replay refusal leaves the estimate
 * empty and records the reason instead.
 */
#include "background_meter.h"

#include <utility>

namespace leiterbahn::cli {

TBackgroundMeter::TBackgroundMeter(const TToolSwitches& switches, const TEstimateSettings& estimate)
    : meter_(switches), estimateSink_(estimate) {
  // The replay is built before the threads start, because the estimate thread reads it.
  estimateReplay_.emplace(estimateSink_, estimate.Replay);
  StartLane(summaryLane_, &TBackgroundMeter::MeasureSummary);
  StartLane(estimateLane_, &TBackgroundMeter::MeasureEstimate);
}

// Stop joins both workers, so no thread touches the members while they are destroyed.
TBackgroundMeter::~TBackgroundMeter() { Stop(); }

void TBackgroundMeter::StartLane(TLane& lane, void (TBackgroundMeter::*measure)(std::string_view)) {
  lane.Worker = std::thread([this, &lane, measure] { Work(lane, measure); });
}

// With kBlocksAhead at 4, Feed blocks once the slower lane has 4 blocks queued, whichever lane
// that is.
bool TBackgroundMeter::LanesFull() const {
  return summaryLane_.Pending.size() >= kBlocksAhead || estimateLane_.Pending.size() >= kBlocksAhead;
}

void TBackgroundMeter::Feed(std::string_view block) {
  auto copy = std::make_shared<const std::string>(block);  // made before the lock: the threads go on meanwhile
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !LanesFull() || error_ != nullptr; });
  if (error_ != nullptr) return;  // Finish() reports it
  summaryLane_.Pending.push_back(copy);
  estimateLane_.Pending.push_back(std::move(copy));
  changed_.notify_all();
}

// Workers exit only when their lane is empty or an error is set, so after Stop every fed block has
// been measured, and the meter and replay are read without a race.
TMeasuredProgram TBackgroundMeter::Finish() {
  Stop();
  if (error_ != nullptr) std::rethrow_exception(error_);
  TMeasuredProgram measured;
  measured.Summary = meter_.Finish();
  if (estimateReplay_) {
    try {
      // The replay can still refuse at the end; that refusal is kept as text, as it is during
      // feeding.
      const TReplayCounts counts = estimateReplay_->Finish();
      measured.Estimate = estimateSink_.Finish(counts);
    } catch (const EReplayError& refusal) {
      estimateRefusal_ = refusal.what();
    }
  }
  measured.EstimateRefusal = estimateRefusal_;
  return measured;
}

void TBackgroundMeter::MeasureSummary(std::string_view block) { meter_.Feed(block); }

// After a refusal the replay is reset and later blocks are skipped, so only the first reason is
// kept. EReplayError never reaches Work's catch, so the summary lane goes on.
void TBackgroundMeter::MeasureEstimate(std::string_view block) {
  if (!estimateReplay_) return;
  try {
    estimateReplay_->Feed(block);
  } catch (const EReplayError& refusal) {
    estimateRefusal_ = refusal.what();
    estimateReplay_.reset();
  }
}

void TBackgroundMeter::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so a worker cannot check the flag and then miss the wake-up.
    stopping_ = true;
  }
  changed_.notify_all();
  if (summaryLane_.Worker.joinable()) summaryLane_.Worker.join();
  if (estimateLane_.Worker.joinable()) estimateLane_.Worker.join();
}

// Measures the lane's blocks in order until it is stopped and none is left;
// a failure stops both lanes.
void TBackgroundMeter::Work(TLane& lane, void (TBackgroundMeter::*measure)(std::string_view)) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this, &lane] { return !lane.Pending.empty() || stopping_ || error_ != nullptr; });
    // An empty lane means the wait ended through stopping_, so the queued work is done.
    if (lane.Pending.empty() || error_ != nullptr) return;
    TBlock block = std::move(lane.Pending.front());
    lane.Pending.pop_front();
    // Unlocked while measuring, so Feed and the other lane are not held up.
    lock.unlock();
    try {
      (this->*measure)(*block);
    } catch (...) {
      lock.lock();
      if (error_ == nullptr) error_ = std::current_exception();
      // Dropping both queues frees the remaining blocks; the other worker sees error_ at its next
      // wait and returns.
      summaryLane_.Pending.clear();
      estimateLane_.Pending.clear();
      changed_.notify_all();
      return;
    }
    block.reset();  // freed outside the lock when this was the last use
    lock.lock();
    // Wakes a Feed waiting on a full lane, and Stop's waiters, after each block.
    changed_.notify_all();
  }
}

}  // namespace leiterbahn::cli
