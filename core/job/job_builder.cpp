#include "job/job_builder.h"

#include <utility>

namespace leiterbahn {

TGCodeJob BuildJob(const TParameterFields& values, const TJobSettings& settings, TJobPictureSource picture) {
  TGCodeJob job;
  for (const TParameterKey& key : kParameterKeys)
    if (key.JobText != nullptr) job.*key.JobText = values.*key.Field;
  job.OutputFileName = settings.OutputFileName;
  job.ToolMode = settings.ToolMode;
  job.Outline = settings.Outline;
  job.PauseAfterOutline = settings.PauseAfterOutline;
  job.Homing = settings.Homing;
  job.AcceptNarrowGaps = settings.AcceptNarrowGaps;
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
