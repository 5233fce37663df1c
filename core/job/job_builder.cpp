#include "job/job_builder.h"

#include <utility>

namespace leiterbahn {

TGCodeJob BuildJob(const TParameterFields& values, const TJobSettings& settings, TJobPictureSource picture) {
  TGCodeJob job;
  static_cast<TJobSettings&>(job) = settings;
  for (const TParameterKey& key : kParameterKeys)
    if (key.JobText != nullptr) job.*key.JobText = values.*key.Field;
  // The scan covers the picture as it stands, turns included, and only a
  // picture whose load completed: after a failed load nothing is scanned.
  job.PictureLoaded = picture.LoadCompleted;
  if (job.PictureLoaded) {
    job.Width = picture.Scanned.Width();
    job.Height = picture.Scanned.Height();
    job.Picture = std::move(picture.Scanned);
  }
  job.PitchX = picture.Scale.PitchX;
  job.PitchY = picture.Scale.PitchY;
  return job;
}

}  // namespace leiterbahn
