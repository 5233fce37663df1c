// The job builder: the one place that turns the machine values, the settings
// the user chose, the output name, the picture as it is to be scanned and the
// scale of its load into the job of a run. Both front ends call it, so the
// scan size, the pitches and the refusal of a run after a failed load are
// decided once, whether the picture comes as pixels or as the classes of a
// file read without its pixels.
//
//   TJobSettings settings;                 // the window's check boxes and choices
//   settings.OutputFileName = "board.gcode";
//   TGCodeJob job = BuildJob(fields, settings, {state.Preview, state.Scale, loadCompleted});
//   Generate(job, nullptr, nullptr);       // state.Preview must outlive the run
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "job/gcode_job.h"
#include "job/parameter_file.h"
#include "picture/bitmap24.h"
#include "picture/classed_picture.h"
#include "picture/picture_loader.h"

namespace leiterbahn {

// The picture a run scans and the load it came from: its size is the
// scan's, the load's scale gives the pitches.
struct TJobPictureSource {
  // The window's preview as transformed, which the caller keeps alive and
  // unchanged for the run; after a failed load (loadCompleted false) the run
  // is refused.
  TJobPictureSource(const TBitmap24& scanned, const TScaleInfo& scale, bool loadCompleted)
      : Scanned(TJobPicture::Borrow(scanned)), Scale(scale), LoadCompleted(loadCompleted) {}
  // A picture the job keeps: pixels (TJobPicture::Classed with their classes) or classes alone.
  TJobPictureSource(TJobPicture scanned, const TScaleInfo& scale) : Scanned(std::move(scanned)), Scale(scale) {}

  TJobPicture Scanned;
  TScaleInfo Scale;
  bool LoadCompleted = true;
};

TGCodeJob BuildJob(const TParameterFields& values, const TJobSettings& settings, TJobPictureSource picture);

}  // namespace leiterbahn
