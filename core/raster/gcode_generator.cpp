#include "raster/gcode_generator.h"

#include <memory>
#include <optional>
#include <string>

#include "io/number_text.h"
#include "job/command_values.h"
#include "job/placement.h"
#include "picture/pixel_class.h"
#include "raster/classic_raster.h"
#include "raster/raster_paths.h"
#include "raster/ring_writer.h"

namespace leiterbahn {

namespace {

void WriteHeader(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v) {
  out.WriteLine("M17  ;Schrittmotoren ein");
  out.WriteLine("G21  ;Alle Werte in mm");
  out.WriteLine("G90  ;absolute Positionierung verwenden");
  out.WriteLine(job.MaxAccelerationText);
  out.WriteLine(job.DefaultAccelerationText);
  out.WriteLine(v.MoveToOffset);
  out.WriteLine("");
}

void WriteHoming(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v) {
  out.WriteLine(job.LaserOffText);
  out.WriteLine("G28");
  out.WriteLine("G01 Z" + job.OffsetZText + " F" + v.FeedZ);
  out.WriteLine("");
}

constexpr const char* kClassicPause = "G4 P5000  ; 5 Sekunden Pause";  // P in milliseconds

// The frame always uses the laser commands, also in Z-feed mode.
void WriteOutline(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, const char* pause) {
  auto corner = [&](const std::string& x, const std::string& y) {
    out.WriteLine("G01 X" + x + " Y" + y + " F" + v.FeedLaser);
  };
  corner(v.OutlineLeft, v.OutlineBottom);
  out.WriteLine(job.LaserOnText);
  corner(v.OutlineRight, v.OutlineBottom);
  corner(v.OutlineRight, v.OutlineTop);
  corner(v.OutlineLeft, v.OutlineTop);
  corner(v.OutlineLeft, v.OutlineBottom);
  out.WriteLine(job.LaserOffText);
  if (job.PauseAfterOutline) out.WriteLine(pause);
  out.WriteLine("");
}

void WriteTrailer(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v) {
  out.WriteLine(job.LaserOffText);
  out.WriteLine(v.MoveToOffset);
  out.WriteLine("M18 ;Schrittmotoren aus");
}

// ---- Programs per controller -------------------------------------------------

bool LaserMode(const TGCodeJob& job) { return job.ToolMode == kToolModeLaser; }

TControllerSettings ControllerSettingsOf(const TGCodeJob& job) {
  return ReadControllerSettings({job.ControllerText, job.LaserPowerText, job.BidirectionalText, job.TrimText,
                                 job.RapidGapText, job.OverscanText, job.OffsetXText, job.OffsetYText},
                                job.LaserOnText, LaserMode(job));
}

// A profile's raster is the path raster, which lays the board upright
// (placement.h); in Z-feed mode without the path options, which are for
// laser programs. The classic program's Z-feed raster, and its laser raster
// without path options, is the classic raster.
// With "Isolation:" the rings take the raster's place, the laser switched
// as the profile's raster switches it (ring_writer.h).
TRingForm RingFormOf(const TGCodeJob& job, const TControllerSettings& settings) {
  if (job.ToolMode == kToolModeZFeed) return {TRingSwitching::ZFeed, {}};
  if (LaserMode(job) && settings.Controller != TController::Classic)
    return {TRingSwitching::InlinePower, settings.LaserPower};
  return {TRingSwitching::ToolCommands, {}};
}

void WriteRaster(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                 const TControllerSettings& settings, const TRingPlan* rings, const TGCodeProgress& progress) {
  if (rings != nullptr) {
    WriteRings(out, job, v, *rings, RingFormOf(job, settings), progress);
  } else if (settings.Controller != TController::Classic) {
    if (LaserMode(job)) WritePathRaster(out, job, v, threshold, settings.Path, {true, settings.LaserPower}, progress);
    else WritePathRaster(out, job, v, threshold, {}, {.InlinePower = false, .Power = {}, .OffAtEnd = true}, progress);
  } else if (LaserMode(job) && settings.Path.AnyOn()) {
    WritePathRaster(out, job, v, threshold, settings.Path, {}, progress);
  } else {
    WriteClassicRaster(out, job, v, threshold, progress);
  }
}

void WriteClassicProgram(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                         const TControllerSettings& settings, const TRingPlan* rings, const TGCodeProgress& progress) {
  WriteHeader(out, job, v);
  if (job.Homing) WriteHoming(out, job, v);
  if (job.Outline) WriteOutline(out, job, v, kClassicPause);
  WriteRaster(out, job, v, threshold, settings, rings, progress);
  WriteTrailer(out, job, v);
}

// grbl 1.1 in laser mode: no line that grbl rejects (M17, M18, M201 and M204
// become comments), a feed with the first move, $H for homing, G4 P in
// seconds. The laser is switched on once with M4, whose power follows the
// actual speed and is off at standstill; the power is the S of every move,
// so that no M3/M4/M5 and no S-only line stops the planner in the raster.
constexpr const char* kGrblPause = "G4 P5  ; 5 Sekunden Pause";  // P in seconds

void WriteAsComment(TProgramOutput& out, const std::string& line) {
  out.WriteLine(line.empty() ? std::string() : "; " + line + " (grbl: $120, $121)");
}

std::string GrblMoveToOffset(const TGCodeJob& job) { return "G00 X" + job.OffsetXText + " Y" + job.OffsetYText; }

void WriteGrblHeader(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v) {
  out.WriteLine("; grbl 1.1, Laser-Modus $32=1; die Schrittmotoren schaltet grbl selbst");
  out.WriteLine("G21  ;Alle Werte in mm");
  out.WriteLine("G90  ;absolute Positionierung verwenden");
  WriteAsComment(out, job.MaxAccelerationText);
  WriteAsComment(out, job.DefaultAccelerationText);
  out.WriteLine(GrblMoveToOffset(job) + " F" + v.FeedRapid);
  out.WriteLine("");
}

void WriteGrblHoming(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v) {
  out.WriteLine(job.LaserOffText);
  out.WriteLine("$H");
  out.WriteLine("G01 Z" + job.OffsetZText + " F" + v.FeedZ);
  out.WriteLine("");
}

// The frame with the power on its moves, the laser already on.
void WriteInlineOutline(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, const std::string& power,
                        const char* pause) {
  auto corner = [&](const std::string& x, const std::string& y, const std::string& s) {
    out.WriteLine("G01 X" + x + " Y" + y + " S" + s + " F" + v.FeedLaser);
  };
  corner(v.OutlineLeft, v.OutlineBottom, "0");
  corner(v.OutlineRight, v.OutlineBottom, power);
  corner(v.OutlineRight, v.OutlineTop, power);
  corner(v.OutlineLeft, v.OutlineTop, power);
  corner(v.OutlineLeft, v.OutlineBottom, power);
  if (job.PauseAfterOutline) out.WriteLine(pause);
  out.WriteLine("");
}

void WriteGrblTrailer(TProgramOutput& out, const TGCodeJob& job) {
  out.WriteLine("M5");
  out.WriteLine(GrblMoveToOffset(job));
  out.WriteLine("; die Schrittmotoren schaltet grbl nach $1 ab");
}

void WriteGrblProgram(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                      const TControllerSettings& settings, const TRingPlan* rings, const TGCodeProgress& progress) {
  WriteGrblHeader(out, job, v);
  if (job.Homing) WriteGrblHoming(out, job, v);
  if (LaserMode(job)) {
    out.WriteLine("M4 S0  ;Laser ein, die Leistung steht auf den Fahrbefehlen");
    if (job.Outline) WriteInlineOutline(out, job, v, settings.LaserPower, kGrblPause);
  } else if (job.Outline) {
    WriteOutline(out, job, v, kGrblPause);
  }
  WriteRaster(out, job, v, threshold, settings, rings, progress);
  WriteGrblTrailer(out, job);
}

// Marlin 2.0.9 or later with the laser feature: the classic program, with
// the raster in inline mode ("M3 I"), where the S of every move sets the
// power without a stop.
void WriteMarlinProgram(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                        const TControllerSettings& settings, const TRingPlan* rings,
                        const TGCodeProgress& progress) {
  WriteHeader(out, job, v);
  if (job.Homing) WriteHoming(out, job, v);
  if (job.Outline) WriteOutline(out, job, v, kClassicPause);
  if (LaserMode(job)) out.WriteLine("M3 I S0  ;Laser ein im Inline-Modus, die Leistung steht auf den Fahrbefehlen");
  WriteRaster(out, job, v, threshold, settings, rings, progress);
  WriteTrailer(out, job, v);
}

// The refusals before the file is opened.
TControllerSettings CheckRun(const TGCodeJob& job) {
  if (!job.PictureLoaded) throw EGCodeError(kNoPictureLoadedMessage);
  const TControllerSettings settings = ControllerSettingsOf(job);  // a bad value refuses the run here
  CheckCommandValues(job);  // so does a command that the firmware would read as two lines
  PlacementOf(job);         // and a mirror asked of the classic program
  return settings;
}

}  // namespace

void Generate(const TGCodeJob& job, const TGCodeProgress& progress, const TGCodeFinished& finished) {
  Generate(
      job, [&job] { return std::make_unique<TFileOutput>(TTextFileWriter(job.OutputFileName)); }, progress, finished);
}

std::shared_ptr<const TRingPlan> PlanRunRings(const TGCodeJob& job) {
  CheckRun(job);
  std::optional<TRingPlan> plan = PlanRings(job, DeriveGCodeValues(job));
  return plan ? std::make_shared<const TRingPlan>(std::move(*plan)) : nullptr;
}

void Generate(const TGCodeJob& job, const TProgramOpener& open, const TGCodeProgress& progress,
              const TGCodeFinished& finished) {
  Generate(job, nullptr, open, progress, finished);
}

void Generate(const TGCodeJob& job, const TRingPlan* planned, const TProgramOpener& open,
              const TGCodeProgress& progress, const TGCodeFinished& finished) {
  const TControllerSettings settings = CheckRun(job);
  const TGCodeValues values = DeriveGCodeValues(job);
  // So do a bad isolation value and copper that the beam cannot part.
  std::optional<TRingPlan> ownPlan;
  if (planned == nullptr) ownPlan = PlanRings(job, values);
  const TRingPlan* rings = planned != nullptr ? planned : ownPlan ? &*ownPlan : nullptr;

  const std::unique_ptr<TProgramOutput> output = open();
  TProgramOutput& out = *output;
  const std::int32_t threshold = IntegerValue(job.ThresholdText);
  switch (settings.Controller) {
    case TController::Classic: WriteClassicProgram(out, job, values, threshold, settings, rings, progress); break;
    case TController::Grbl: WriteGrblProgram(out, job, values, threshold, settings, rings, progress); break;
    case TController::Marlin: WriteMarlinProgram(out, job, values, threshold, settings, rings, progress); break;
  }
  if (finished) finished(job.OutputFileName);
  out.Close();
}

}  // namespace leiterbahn
