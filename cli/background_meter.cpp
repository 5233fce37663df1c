#include "background_meter.h"

#include <utility>

namespace leiterbahn::cli {

TBackgroundMeter::TBackgroundMeter(const TToolSwitches& switches, const TEstimateSettings& estimate)
    : meter_(switches), estimateSink_(estimate) {
  estimateReplay_.emplace(estimateSink_, estimate.Replay);
  worker_ = std::thread([this] { Measure(); });
}

TBackgroundMeter::~TBackgroundMeter() { Stop(); }

void TBackgroundMeter::Feed(std::string_view block) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return pending_.size() < kBlocksAhead || error_ != nullptr; });
  if (error_ != nullptr) return;  // Finish() reports it
  std::string copy;
  if (!spare_.empty()) {
    copy = std::move(spare_.back());
    spare_.pop_back();
  }
  copy.assign(block);
  pending_.push_back(std::move(copy));
  changed_.notify_all();
}

TMeasuredProgram TBackgroundMeter::Finish() {
  Stop();
  if (error_ != nullptr) std::rethrow_exception(error_);
  TMeasuredProgram measured;
  measured.Summary = meter_.Finish();
  if (estimateReplay_) {
    try {
      const TReplayCounts counts = estimateReplay_->Finish();
      measured.Estimate = estimateSink_.Finish(counts);
    } catch (const EReplayError& refusal) {
      estimateRefusal_ = refusal.what();
    }
  }
  measured.EstimateRefusal = estimateRefusal_;
  return measured;
}

void TBackgroundMeter::MeasureBlock(std::string_view block) {
  meter_.Feed(block);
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
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// Measures the blocks in order until it is stopped and none is left.
void TBackgroundMeter::Measure() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !pending_.empty() || stopping_; });
    if (pending_.empty()) return;
    std::string block = std::move(pending_.front());
    pending_.pop_front();
    lock.unlock();
    try {
      MeasureBlock(block);
    } catch (...) {
      lock.lock();
      error_ = std::current_exception();
      pending_.clear();
      changed_.notify_all();
      return;
    }
    lock.lock();
    spare_.push_back(std::move(block));
    changed_.notify_all();
  }
}

}  // namespace leiterbahn::cli
