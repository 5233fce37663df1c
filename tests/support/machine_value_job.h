// The machine-value test job: a job with the machine values of the window's
// fields as texts (offsets 10 / 20 / 5, speeds 50 / 100 / 10 mm/s,
// threshold 128, M3 / M5 and the acceleration lines unless a test names
// others), in laser mode with outline, pause and homing on, and no picture.
//
//   TGCodeJob job = MachineValueJob("board.gcode", {.LaserOn = "M3 S255"});
#pragma once

#include <string>

#include "job/gcode_job.h"

namespace leiterbahn::testing_support {

struct TMachineTexts {
  std::string OffsetX = "10";
  std::string OffsetY = "20";
  std::string OffsetZ = "5";
  std::string LaserSpeed = "50";
  std::string RapidSpeed = "100";
  std::string ZSpeed = "10";
  std::string Threshold = "128";
  std::string LaserOn = "M3";
  std::string LaserOff = "M5";
  std::string MaxAcceleration = "M201 X500";
  std::string DefaultAcceleration = "M204 S500";
};

inline TGCodeJob MachineValueJob(const std::string& outputFileName, const TMachineTexts& texts = {}) {
  TGCodeJob job;
  job.OffsetXText = texts.OffsetX;
  job.OffsetYText = texts.OffsetY;
  job.OffsetZText = texts.OffsetZ;
  job.LaserSpeedText = texts.LaserSpeed;
  job.RapidSpeedText = texts.RapidSpeed;
  job.ZSpeedText = texts.ZSpeed;
  job.ThresholdText = texts.Threshold;
  job.LaserOnText = texts.LaserOn;
  job.LaserOffText = texts.LaserOff;
  job.MaxAccelerationText = texts.MaxAcceleration;
  job.DefaultAccelerationText = texts.DefaultAcceleration;
  job.OutputFileName = outputFileName;
  job.ToolMode = kToolModeLaser;
  job.Outline = job.PauseAfterOutline = job.Homing = true;
  return job;
}

}  // namespace leiterbahn::testing_support
