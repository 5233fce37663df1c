// The jobs the benchmark programs convert: the machine values of a diode
// laser, the window's start-up settings, and the large board of the
// benchmarks (4724 x 7559 pixels, 100 x 160 mm at 1200 dpi), drawn once.
//
//   TGCodeJob job = BenchJob(DrawBenchBoard(), kBenchBoardPitch, BenchOutputPath("board.gcode"));
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "raster/gcode_generator.h"
#include "pcb_drawing.h"

namespace leiterbahn::bench {

inline constexpr double kBenchBoardPitch = 25.4 / 1200;

// In $LEITERBAHN_BENCH_DIR, or /tmp without it.
inline std::string BenchOutputPath(const std::string& name) {
  const char* folder = std::getenv("LEITERBAHN_BENCH_DIR");
  return (std::filesystem::path(folder != nullptr ? folder : "/tmp") / name).string();
}

inline TBitmap24 DrawBenchBoard() { return demo::DrawPcbBoard(4724, 7559, 1200, 1); }

inline TGCodeJob BenchJob(TBitmap24 picture, double pitch, const std::string& output) {
  TGCodeJob job;
  job.OffsetXText = "10";
  job.OffsetYText = "20";
  job.OffsetZText = "5";
  job.LaserSpeedText = "50";
  job.RapidSpeedText = "100";
  job.ZSpeedText = "10";
  job.ThresholdText = "128";
  job.LaserOnText = "M3 S255";
  job.LaserOffText = "M5";
  job.MaxAccelerationText = "M201 X500 Y500";
  job.DefaultAccelerationText = "M204 S500";
  job.OutputFileName = output;
  job.ToolMode = kToolModeLaser;
  job.Outline = job.PauseAfterOutline = job.Homing = true;
  job.Width = picture.Width();
  job.Height = picture.Height();
  job.PitchX = job.PitchY = pitch;
  job.Picture = std::move(picture);
  job.PictureLoaded = true;
  return job;
}

}  // namespace leiterbahn::bench
