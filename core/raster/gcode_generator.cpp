#include "raster/gcode_generator.h"

#include <memory>
#include <optional>
#include <string>

#include "io/number_text.h"
#include "job/command_values.h"
#include "job/tool_switches.h"
#include "job/interval_job.h"
#include "job/mill_values.h"
#include "job/placement.h"
#include "job/raster_order.h"
#include "picture/pixel_class.h"
#include "raster/band_raster.h"
#include "raster/classic_raster.h"
#include "raster/mill_form.h"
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

// The frame, drawn with the tool switched by `on` and `off`.
void WriteFrame(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, const std::string& on,
                const std::string& off, const char* pause) {
  auto corner = [&](const std::string& x, const std::string& y) {
    out.WriteLine("G01 X" + x + " Y" + y + " F" + v.FeedLaser);
  };
  corner(v.OutlineLeft, v.OutlineBottom);
  out.WriteLine(on);
  corner(v.OutlineRight, v.OutlineBottom);
  corner(v.OutlineRight, v.OutlineTop);
  corner(v.OutlineLeft, v.OutlineTop);
  corner(v.OutlineLeft, v.OutlineBottom);
  out.WriteLine(off);
  if (job.PauseAfterOutline) out.WriteLine(pause);
  out.WriteLine("");
}

// The frame always uses the laser commands, also in Z-feed mode.
void WriteOutline(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, const char* pause) {
  WriteFrame(out, job, v, job.LaserOnText, job.LaserOffText, pause);
}

void WriteTrailer(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v) {
  out.WriteLine(job.LaserOffText);
  out.WriteLine(v.MoveToOffset);
  out.WriteLine("M18 ;Schrittmotoren aus");
}

// ---- Programs per controller -------------------------------------------------

bool LaserMode(const TGCodeJob& job) { return job.ToolMode == kToolModeLaser; }


// With "Isolation:" the rings take the raster's place, the laser switched
// as the profile's raster switches it (ring_writer.h): LinuxCNC's by the
// tool commands in v, as for the classic program. A Z tool goes down and up
// at the Z feed, to the classic heights or a profile's mill heights.
TRingForm RingFormOf(const TGCodeJob& job, const TControllerSettings& settings, const TGCodeValues& v) {
  if (job.ToolMode == kToolModeZFeed && settings.Controller == TController::Classic)
    return {TRingSwitching::ZFeed, {}, RingPlungeCommand(v), RingLiftCommand(v)};
  if (job.ToolMode == kToolModeZFeed) {
    const TMillValues mill = MillValuesOf(job);
    return {TRingSwitching::ZFeed, {}, PlungeCommand(mill, v), LiftCommand(mill)};
  }
  if (LaserMode(job) && settings.Controller != TController::Classic && settings.Controller != TController::LinuxCnc)
    return {TRingSwitching::InlinePower, settings.LaserPower, {}, {}};
  return {TRingSwitching::ToolCommands, {}, {}, {}};
}

// A profile's raster is the band raster or the path raster, both laying
// the board upright (placement.h); in Z-feed mode without the path options,
// which are for laser programs. LinuxCNC's laser is switched by the tool
// commands in v, grbl's and Marlin's by the S on every move. The classic
// program's Z-feed raster, and its laser raster without path options, is
// the classic raster.
void WriteRaster(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                 const TControllerSettings& settings, const TRingPlan* rings, const TGCodeProgress& progress) {
  if (rings != nullptr) {
    WriteRings(out, job, v, *rings, RingFormOf(job, settings, v), progress);
  } else if (settings.Controller != TController::Classic) {
    const auto write = RasterOrderOf(job) == TRasterOrder::Bands ? WriteBandRaster : WritePathRaster;
    if (!LaserMode(job))
      write(out, job, v, threshold, {}, {.InlinePower = false, .Power = {}, .OffAtEnd = true}, progress);
    else if (settings.Controller == TController::LinuxCnc)
      write(out, job, v, threshold, settings.Path, {}, progress);
    else
      write(out, job, v, threshold, settings.Path, {true, settings.LaserPower, false}, progress);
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

// The profiles end with M2: grbl resets its modal state, LinuxCNC wants a
// program end, and Marlin, which has no M2, answers "Unknown command" and
// goes on.
constexpr const char* kProgramEnd = "M2  ;Programmende";

// grbl and LinuxCNC count the P of G4 in seconds.
constexpr const char* kSecondsPause = "G4 P5  ; 5 Sekunden Pause";

// What a header of grbl or LinuxCNC says about itself and about the
// acceleration lines it keeps as comments, and its homing command.
struct TProfileHeader {
  const char* Title;
  const char* MillTitle;  // in Z mode
  const char* AccelerationNote;
  const char* HomingCommand;  // nullptr: the machine is homed before a program runs
};

std::string ProfileMoveToOffset(const TGCodeJob& job) { return "G00 X" + job.OffsetXText + " Y" + job.OffsetYText; }

void WriteAsComment(TProgramOutput& out, const std::string& line, const char* note) {
  out.WriteLine(line.empty() ? std::string() : "; " + line + " " + note);
}

// ---- The mill's blocks in a profile (mill_form.h) ---------------------------

// A profile's Z mode mills (mill_form.h): nothing in laser mode, nor without
// a selected tool mode.
std::optional<TMillForm> MillFormFor(const TGCodeJob& job, const TGCodeValues& v, TController controller) {
  if (job.ToolMode != kToolModeZFeed) return std::nullopt;
  return MillFormOf(job, v, controller);
}

// The program's zero, said where a mill's program begins: grbl and LinuxCNC
// work in the work coordinates, which survive homing.
constexpr const char* kWorkZeroNote =
    "; Nullpunkt: Werkstueckkoordinaten G54, einmal gesetzt mit X0 Y0 an der Ecke des Rohlings und Z0 auf dem "
    "Kupfer (G10 L20 P1 X0 Y0 Z0); sie bleiben beim Referenzieren erhalten";

// The outline: drawn by the laser, or traced by a mill at the safe height.
void WriteProfileOutline(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v,
                         const std::optional<TMillForm>& mill, const char* pause) {
  if (mill) WriteTracedOutline(out, job, v, pause);
  else WriteOutline(out, job, v, pause);
}

// The raster's tool values: a mill's plunge and lift, or the laser's as given.
TGCodeValues ToolValues(const TGCodeValues& v, const std::optional<TMillForm>& mill) {
  return mill ? MillToolValues(v, *mill) : v;
}

// ---- grbl and LinuxCNC ------------------------------------------------------

// grbl with homing on ($22=1) starts in the alarm state and refuses every
// G-code line (error:9) until $H has run, and a $H during a move is error:8:
// so $H is the first line that makes the machine act. The first move carries
// a feed, which grbl (error:22) and LinuxCNC want before any G1. A laser has
// no Z to move (after homing a Z move may run into a soft limit); a mill
// goes up to the safe height before its first move in X and Y.
void WriteProfileHeader(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v,
                        const TProfileHeader& header, const std::optional<TMillForm>& mill) {
  out.WriteLine(mill ? header.MillTitle : header.Title);
  if (mill) out.WriteLine(kWorkZeroNote);
  if (job.Homing && header.HomingCommand != nullptr) out.WriteLine(header.HomingCommand);
  out.WriteLine("G21  ;Alle Werte in mm");
  out.WriteLine("G90  ;absolute Positionierung verwenden");
  WriteAsComment(out, job.MaxAccelerationText, header.AccelerationNote);
  WriteAsComment(out, job.DefaultAccelerationText, header.AccelerationNote);
  if (mill) WriteSafeHeight(out, *mill);
  out.WriteLine(ProfileMoveToOffset(job) + " F" + v.FeedRapid);
  if (!mill && job.Homing && !LaserMode(job)) out.WriteLine("G01 Z" + job.OffsetZText + " F" + v.FeedZ);
  out.WriteLine("");
}

// grbl 1.1 in laser mode: no line that grbl rejects (M17, M18, M201 and M204
// become comments), $H first for homing, G4 P in seconds. The laser is
// switched on once with M4, whose power follows the actual speed and is off
// at standstill; the power is the S of every move, so that no M3/M4/M5 and
// no S-only line stops the planner in the raster. A mill wants laser mode
// off: with $32=1 grbl stops the spindle along every G0.
constexpr TProfileHeader kGrblHeader = {
    "; grbl 1.1, Laser-Modus $32=1; die Schrittmotoren schaltet grbl selbst",
    "; grbl 1.1, Fraese mit Spindel, Laser-Modus aus ($32=0); die Schrittmotoren schaltet grbl selbst",
    "(grbl: $120, $121)", "$H"};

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

// The M5 first stops the laser or the spindle (kSpindleStop).
void WriteGrblTrailer(TProgramOutput& out, const TGCodeJob& job) {
  out.WriteLine(kSpindleStop);
  out.WriteLine(ProfileMoveToOffset(job));
  out.WriteLine("; die Schrittmotoren schaltet grbl nach $1 ab");
  out.WriteLine(kProgramEnd);
}

void WriteGrblProgram(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                      const TControllerSettings& settings, const TRingPlan* rings, const TGCodeProgress& progress) {
  const std::optional<TMillForm> mill = MillFormFor(job, v, settings.Controller);
  WriteProfileHeader(out, job, v, kGrblHeader, mill);
  if (LaserMode(job)) {
    out.WriteLine("M4 S0  ;Laser ein, die Leistung steht auf den Fahrbefehlen");
    if (job.Outline) WriteInlineOutline(out, job, v, settings.LaserPower, kSecondsPause);
  } else if (job.Outline) {
    WriteProfileOutline(out, job, v, mill, kSecondsPause);
  }
  if (mill) WriteSpindleStart(out, *mill);
  WriteRaster(out, job, ToolValues(v, mill), threshold, settings, rings, progress);
  WriteGrblTrailer(out, job);
}

// ---- Marlin -----------------------------------------------------------------

// Marlin moves from wherever it stands until G28 has run, so the classic
// header's move to the offset comes after the homing, as a G0 with a feed;
// and the homing moves no Z after G28: a laser has no Z axis, and a mill
// goes up to its safe height.
void WriteMarlinHeader(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v,
                       const std::optional<TMillForm>& mill) {
  out.WriteLine("M17  ;Schrittmotoren ein");
  out.WriteLine("G21  ;Alle Werte in mm");
  out.WriteLine("G90  ;absolute Positionierung verwenden");
  out.WriteLine(job.MaxAccelerationText);
  out.WriteLine(job.DefaultAccelerationText);
  if (job.Homing) {
    out.WriteLine(job.LaserOffText);
    out.WriteLine("G28");
  }
  if (mill) WriteSafeHeight(out, *mill);
  out.WriteLine(ProfileMoveToOffset(job) + " F" + v.FeedRapid);
  out.WriteLine("");
}

// Marlin 2.0.9 or later with the laser feature: the classic program's
// blocks, with the raster in inline mode ("M3 I"), where the S of every move
// sets the power without a stop; the outline is drawn at that power.
void WriteMarlinProgram(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                        const TControllerSettings& settings, const TRingPlan* rings,
                        const TGCodeProgress& progress) {
  const std::optional<TMillForm> mill = MillFormFor(job, v, settings.Controller);
  WriteMarlinHeader(out, job, v, mill);
  if (LaserMode(job)) {
    if (job.Outline) WriteFrame(out, job, v, MarlinOutlineOnCommand(settings), job.LaserOffText, kClassicPause);
    out.WriteLine("M3 I S0  ;Laser ein im Inline-Modus, die Leistung steht auf den Fahrbefehlen");
  } else if (job.Outline) {
    WriteProfileOutline(out, job, v, mill, kClassicPause);
  }
  if (mill) WriteSpindleStart(out, *mill);
  WriteRaster(out, job, ToolValues(v, mill), threshold, settings, rings, progress);
  out.WriteLine(mill ? kSpindleStop : job.LaserOffText);
  out.WriteLine(v.MoveToOffset);
  out.WriteLine("M18 ;Schrittmotoren aus");
  out.WriteLine(kProgramEnd);
}

// ---- LinuxCNC ---------------------------------------------------------------

// LinuxCNC 2.9 (RS274/NGC): only words its interpreter takes (M17, M18, M201
// and M204 become comments), G4 P in seconds, M2 at the end, and no homing
// command: LinuxCNC runs a program only on a homed machine, and its G28 goes
// to a position stored in its parameters, wherever that is. A laser wired to
// the spindle is switched as a spindle, by M3 S<power> before each copper run
// and M5 after it: LinuxCNC has no laser mode, so a spindle left on burns
// along G0 too, and an S changes the spindle's speed as a command of its own
// (the motion waits for "at-speed" after it), not with the move it stands on.
// Synchronised outputs (M62/M63, M67) would switch with the moves, but only
// on a machine wired to them.
constexpr TProfileHeader kLinuxCncHeader = {"; LinuxCNC (RS274/NGC); die Maschine ist vor dem Start referenziert",
                                            "; LinuxCNC (RS274/NGC); die Maschine ist vor dem Start referenziert",
                                            "(LinuxCNC: MAX_ACCELERATION der INI-Datei)", nullptr};

// The M5 first stops the laser or the spindle (kSpindleStop).
void WriteLinuxCncTrailer(TProgramOutput& out, const TGCodeJob& job) {
  out.WriteLine(kSpindleStop);
  out.WriteLine(ProfileMoveToOffset(job));
  out.WriteLine(kProgramEnd);
}

void WriteLinuxCncProgram(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                          const TControllerSettings& settings, const TRingPlan* rings,
                          const TGCodeProgress& progress) {
  const std::optional<TMillForm> mill = MillFormFor(job, v, settings.Controller);
  WriteProfileHeader(out, job, v, kLinuxCncHeader, mill);
  const TGCodeValues tool = LaserMode(job) ? SpindleLaserValues(v, settings.LaserPower) : ToolValues(v, mill);
  if (job.Outline && LaserMode(job)) WriteFrame(out, job, v, tool.CopperCommand, tool.FreeCommand, kSecondsPause);
  if (job.Outline && !LaserMode(job)) WriteProfileOutline(out, job, v, mill, kSecondsPause);
  if (mill) WriteSpindleStart(out, *mill);
  WriteRaster(out, job, tool, threshold, settings, rings, progress);
  WriteLinuxCncTrailer(out, job);
}

// The refusals before the file is opened.
TControllerSettings CheckRun(const TGCodeJob& job) {
  if (!job.PictureLoaded) throw EGCodeError(kNoPictureLoadedMessage);
  const TControllerSettings settings = ControllerSettingsOf(job);  // a bad value refuses the run here
  CheckCommandValues(job);  // so does a command that the firmware would read as two lines
  PlacementOf(job);         // and a mirror asked of the classic program
  RasterOrderOf(job);       // and bands or a line interval asked of it
  MillValuesOf(job);        // and a bad mill value
  if (AsksForRings(job) && NeedsLineInterval(job))
    throw EControllerValueError(
        "\"Zeilenabstand:\" gilt nicht mit \"Isolation:\": die Ringe folgen den Zellen des Bildes selbst.");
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
  if (NeedsLineInterval(job)) {
    Generate(AtLineInterval(job), open, progress, finished);
    return;
  }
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
    case TController::LinuxCnc: WriteLinuxCncProgram(out, job, values, threshold, settings, rings, progress); break;
  }
  out.Close();  // under its name with all its bytes before anyone is told
  if (finished) finished(job.OutputFileName);
}

}  // namespace leiterbahn
