/*
 * Resamples a loaded job's classed picture, taken at the job's threshold, to square cells of its
 * line interval. It returns a copy of the job with the new size, both pitches set to the interval,
 * and the copper cells lost and gained recorded.
 */
#include "job/interval_job.h"

#include <memory>
#include <utility>

#include "io/number_text.h"
#include "job/raster_order.h"
#include "picture/line_interval.h"

namespace leiterbahn {

bool NeedsLineInterval(const TGCodeJob& job) {
  // Once AtLineInterval has set IntervalChange, this answers false, so resampling its result again
  // returns that result unchanged.
  return job.PictureLoaded && !job.IntervalChange && LineIntervalOf(job).has_value();
}

TGCodeJob AtLineInterval(const TGCodeJob& job) {
  if (!NeedsLineInterval(job)) return job;
  const double interval = *LineIntervalOf(job);
  const std::int32_t threshold = IntegerValue(job.ThresholdText);
  const std::shared_ptr<const TClassedPicture> classes = job.Picture.ClassesAt(threshold);
  // Resampling reads every row, so rows still being read must be complete first.
  classes->AwaitRows();
  TIntervalPicture resampled = ResampleToInterval(*classes, job.PitchX, job.PitchY, interval);
  TGCodeJob atInterval = job;
  atInterval.Width = resampled.Classes.Width();
  atInterval.Height = resampled.Classes.Height();
  atInterval.PitchX = atInterval.PitchY = interval;
  atInterval.IntervalChange = TIntervalChange{interval, resampled.CopperLost, resampled.CopperGained};
  atInterval.Picture =
      TJobPicture::Classed(std::make_shared<const TClassedPicture>(std::move(resampled.Classes)), threshold);
  return atInterval;
}

}  // namespace leiterbahn
