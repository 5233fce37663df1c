// The generator's worked example as a job: a picture of 3 x 2 pixels (black,
// black, white over white, black, black) at 0.5 mm, offsets 10 / 20 / 5,
// speeds 50 / 100 / 10 mm/s, threshold 128, M3 / M5, every block on.
#pragma once

#include <string>
#include <vector>

#include "raster/gcode_generator.h"
#include "support/machine_value_job.h"

namespace leiterbahn::testing_support {

inline TGCodeJob WorkedExampleJob(const std::string& outputFileName) {
  TGCodeJob job = MachineValueJob(outputFileName);
  TBitmap24 picture(3, 2);
  picture.SetPixel(2, 0, TPixel::White());
  picture.SetPixel(0, 1, TPixel::White());
  job.Picture = std::move(picture);
  job.Width = 3;
  job.Height = 2;
  job.PitchX = job.PitchY = 0.5;
  job.PictureLoaded = true;
  return job;
}

// A job holds its picture read-only; a test changes a copy and hands it back.
template <typename Edit>
void EditPicture(TGCodeJob& job, Edit edit) {
  TBitmap24 picture = *job.Picture;
  edit(picture);
  job.Picture = std::move(picture);
}

// Lines ended with CR LF, as the program writes them.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace leiterbahn::testing_support
