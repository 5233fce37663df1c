/*
 * Sends each followed piece of program text to the summary meter and to an estimating replay. When
 * the replay refuses a line, its reason is kept and the replay is dropped, while the meter goes on
 * to the end.
 */
#include "machine/program_measure.h"

namespace leiterbahn {

TProgramMeasure::TProgramMeasure(const TToolSwitches& switches, const TEstimateSettings& estimate)
    : meter_(switches), estimateSink_(estimate) {
  // The sink is initialised first in the list above, so the replay can be built on it.
  estimateReplay_.emplace(estimateSink_, estimate.Replay);
}

// A refused program keeps its measure; the estimate stops with the reason.
template <typename TFeed>
void TProgramMeasure::FeedEstimate(TFeed feed) {
  if (!estimateReplay_) return;
  try {
    feed(*estimateReplay_);
  } catch (const EReplayError& refusal) {
    estimateRefusal_ = refusal.what();
    estimateReplay_.reset();
  }
}

void TProgramMeasure::Text(std::string_view bytes) {
  meter_.Feed(bytes);
  FeedEstimate([bytes](TReplayStream& replay) { replay.Feed(bytes); });
}

void TProgramMeasure::FormLine(const TLineForm& form, std::string_view line, double x, double y) {
  meter_.FeedForm(form, line, x, y);
  FeedEstimate([&](TReplayStream& replay) { replay.FeedForm(form, line, x, y); });
}

TMeasuredProgram TProgramMeasure::Finish() {
  TMeasuredProgram measured;
  measured.Summary = meter_.Finish();
  // The replay's Finish can refuse too, leaving Estimate empty with the reason; after an earlier
  // refusal this step does nothing.
  FeedEstimate([&](TReplayStream& replay) { measured.Estimate = estimateSink_.Finish(replay.Finish()); });
  measured.EstimateRefusal = estimateRefusal_;
  return measured;
}

}  // namespace leiterbahn
