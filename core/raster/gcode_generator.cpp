#include "raster/gcode_generator.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "io/number_text.h"
#include "job/command_values.h"
#include "job/tool_switches.h"
#include "job/interval_job.h"
#include "job/placement.h"
#include "job/raster_order.h"
#include "picture/pixel_class.h"
#include "raster/band_raster.h"
#include "raster/classic_raster.h"
#include "raster/following_run.h"
#include "raster/mill_form.h"
#include "raster/raster_paths.h"
#include "raster/ring_writer.h"

namespace leiterbahn {

namespace {

void WriteHeader(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v) {
  out.WriteLine(kStepperOnLine);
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


// With "Isolation:" the rings take the raster's place. A profile's raster
// is the band raster or the path raster, both laying the board upright
// (placement.h); in Z-feed mode without the path options, which are for
// laser programs, and with the tool switched off after the last line. The
// tool is switched as the job's tool form says (tool_switches.h), for the
// rings as for the raster. The classic program's Z-feed raster, and its
// laser raster without path options, is the classic raster.
void WriteRaster(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                 const TControllerSettings& settings, const TRingPlan* rings, const TGCodeProgress& progress) {
  const TToolForm tool = ToolFormOf(job, settings, v);
  if (rings != nullptr) {
    WriteRings(out, job, *rings, tool, progress);
  } else if (settings.Controller != TController::Classic) {
    const auto write = RasterOrderOf(job) == TRasterOrder::Bands ? WriteBandRaster : WritePathRaster;
    const TRasterPathForm form{.InlinePower = tool.Switching == TToolSwitching::InlinePower,
                               .Power = tool.Power,
                               .OffAtEnd = !LaserMode(job)};
    write(out, job, tool.Values, threshold, LaserMode(job) ? settings.Path : TRasterPathOptions{}, form, progress);
  } else if (LaserMode(job) && settings.Path.AnyOn()) {
    WritePathRaster(out, job, tool.Values, threshold, settings.Path, {}, progress);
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
  std::string_view Mark;       // the title's beginning, which the estimate recognises
  std::string_view TitleRest;
  std::string_view MillTitleRest;  // in Z mode
  const char* AccelerationNote;
  const char* HomingCommand;  // nullptr: the machine is homed before a program runs
};

std::string ProfileMoveToOffset(const TGCodeJob& job) { return "G00 X" + job.OffsetXText + " Y" + job.OffsetYText; }

void WriteAsComment(TProgramOutput& out, const std::string& line, const char* note) {
  out.WriteLine(line.empty() ? std::string() : "; " + line + " " + note);
}

// ---- The mill's blocks in a profile (mill_form.h) ---------------------------

// A profile's Z mode mills (mill_form.h), as its settings say: nothing in
// laser mode, nor without a selected tool mode.
std::optional<TMillForm> MillFormFor(const TGCodeValues& v, const TControllerSettings& settings) {
  if (!settings.Mill) return std::nullopt;
  return MillFormOf(*settings.Mill, v, settings.Controller);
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

// ---- grbl and LinuxCNC ------------------------------------------------------

// grbl with homing on ($22=1) starts in the alarm state and refuses every
// G-code line (error:9) until $H has run, and a $H during a move is error:8:
// so $H is the first line that makes the machine act. The first move carries
// a feed, which grbl (error:22) and LinuxCNC want before any G1. A laser has
// no Z to move (after homing a Z move may run into a soft limit); a mill
// goes up to the safe height before its first move in X and Y.
void WriteProfileHeader(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v,
                        const TProfileHeader& header, const std::optional<TMillForm>& mill) {
  out.WriteLine(std::string(header.Mark) + std::string(mill ? header.MillTitleRest : header.TitleRest));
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
    kGrblMark, ", Laser-Modus $32=1; die Schrittmotoren schaltet grbl selbst",
    ", Fraese mit Spindel, Laser-Modus aus ($32=0); die Schrittmotoren schaltet grbl selbst", "(grbl: $120, $121)",
    "$H"};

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
  const std::optional<TMillForm> mill = MillFormFor(v, settings);
  WriteProfileHeader(out, job, v, kGrblHeader, mill);
  if (LaserMode(job)) {
    out.WriteLine("M4 S0  ;Laser ein, die Leistung steht auf den Fahrbefehlen");
    if (job.Outline) WriteInlineOutline(out, job, v, settings.LaserPower, kSecondsPause);
  } else if (job.Outline) {
    WriteProfileOutline(out, job, v, mill, kSecondsPause);
  }
  if (mill) WriteSpindleStart(out, *mill);
  WriteRaster(out, job, v, threshold, settings, rings, progress);
  WriteGrblTrailer(out, job);
}

// ---- Marlin -----------------------------------------------------------------

// Marlin moves from wherever it stands until G28 has run, so the classic
// header's move to the offset comes after the homing, as a G0 with a feed;
// and the homing moves no Z after G28: a laser has no Z axis, and a mill
// goes up to its safe height.
void WriteMarlinHeader(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v,
                       const std::optional<TMillForm>& mill) {
  out.WriteLine(kStepperOnLine);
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
  const std::optional<TMillForm> mill = MillFormFor(v, settings);
  WriteMarlinHeader(out, job, v, mill);
  if (LaserMode(job)) {
    if (job.Outline) WriteFrame(out, job, v, MarlinOutlineOnCommand(settings), job.LaserOffText, kClassicPause);
    out.WriteLine(std::string(kMarlinInlineMark) + ", die Leistung steht auf den Fahrbefehlen");
  } else if (job.Outline) {
    WriteProfileOutline(out, job, v, mill, kClassicPause);
  }
  if (mill) WriteSpindleStart(out, *mill);
  WriteRaster(out, job, v, threshold, settings, rings, progress);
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
constexpr TProfileHeader kLinuxCncHeader = {kLinuxCncMark, "; die Maschine ist vor dem Start referenziert",
                                            "; die Maschine ist vor dem Start referenziert",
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
  const std::optional<TMillForm> mill = MillFormFor(v, settings);
  WriteProfileHeader(out, job, v, kLinuxCncHeader, mill);
  const TToolForm tool = ToolFormOf(job, settings, v);
  if (job.Outline && LaserMode(job))
    WriteFrame(out, job, v, tool.Values.CopperCommand, tool.Values.FreeCommand, kSecondsPause);
  if (job.Outline && !LaserMode(job)) WriteProfileOutline(out, job, v, mill, kSecondsPause);
  if (mill) WriteSpindleStart(out, *mill);
  WriteRaster(out, job, v, threshold, settings, rings, progress);
  WriteLinuxCncTrailer(out, job);
}

// One writer per controller profile, in the order of kControllerProfiles.
using TProgramWriter = void (*)(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v,
                                std::int32_t threshold, const TControllerSettings& settings, const TRingPlan* rings,
                                const TGCodeProgress& progress);

struct TProfileWriter {
  TController Controller;
  TProgramWriter Write;
};

constexpr auto kProfileWriters = std::to_array<TProfileWriter>({
    {TController::Classic, WriteClassicProgram},
    {TController::Grbl, WriteGrblProgram},
    {TController::Marlin, WriteMarlinProgram},
    {TController::LinuxCnc, WriteLinuxCncProgram},
});

constexpr bool EveryProfileHasItsWriter() {
  if (kProfileWriters.size() != kControllerProfiles.size()) return false;
  for (std::size_t i = 0; i < kProfileWriters.size(); ++i)
    if (kProfileWriters[i].Controller != kControllerProfiles[i].Controller) return false;
  return true;
}
static_assert(EveryProfileHasItsWriter(), "one writer per row of kControllerProfiles, in its order");

TProgramWriter WriterOf(TController controller) {
  for (const TProfileWriter& writer : kProfileWriters)
    if (writer.Controller == controller) return writer.Write;
  return WriteClassicProgram;
}

// The refusals before the file is opened.
TControllerSettings CheckRun(const TGCodeJob& job) {
  if (!job.PictureLoaded) throw EGCodeError(kNoPictureLoadedMessage);
  const TControllerSettings settings = ControllerSettingsOf(job);  // a bad value, a mill's too, refuses the run here
  CheckCommandValues(job);  // so does a command that the firmware would read as two lines
  PlacementOf(job);         // and a mirror asked of the classic program
  RasterOrderOf(job);       // and bands or a line interval asked of it
  if (AsksForRings(job) && NeedsLineInterval(job))
    throw EControllerValueError(
        "\"Zeilenabstand:\" gilt nicht mit \"Isolation:\": die Ringe folgen den Zellen des Bildes selbst.");
  return settings;
}

}  // namespace

TProgramPlan PlanProgram(const TGCodeJob& job) {
  const TControllerSettings settings = CheckRun(job);
  TProgramPlan plan{AtLineInterval(job), settings, nullptr};
  // So do a bad isolation value and copper that the beam cannot part.
  if (std::optional<TRingPlan> rings = PlanRings(plan.Job, DeriveGCodeValues(plan.Job)))
    plan.Rings = std::make_shared<const TRingPlan>(std::move(*rings));
  return plan;
}

TWrittenProgram WriteProgram(const TProgramPlan& plan, const TProgramOpener& open, const TGCodeProgress& progress,
                             const TProgramFollowing& following) {
  std::optional<TFollowingRun> followingRun;
  if (following.Follower != nullptr) followingRun.emplace(plan, *following.Follower, following.Progress);
  const TGCodeJob& job = plan.Job;
  const std::unique_ptr<TProgramOutput> output = open();
  const std::int32_t threshold = IntegerValue(job.ThresholdText);
  WriterOf(plan.Settings.Controller)(*output, job, DeriveGCodeValues(job), threshold, plan.Settings,
                                      plan.Rings.get(), progress);
  output->Close();
  TWrittenProgram written;
  if (followingRun) {
    try {
      followingRun->Finish();
    } catch (...) {
      written.FollowingError = std::current_exception();
    }
  }
  return written;
}

void Generate(const TGCodeJob& job, const TGCodeProgress& progress, const TGCodeFinished& finished,
              const TProgramOpener& open) {
  const TProgramPlan plan = PlanProgram(job);
  const auto openFile = [&job] { return std::make_unique<TFileOutput>(TTextFileWriter(job.OutputFileName)); };
  WriteProgram(plan, open ? open : TProgramOpener(openFile), progress);
  if (finished) finished(job.OutputFileName);  // under its name with all its bytes before anyone is told
}

}  // namespace leiterbahn
