// Controller profiles and raster path options: which firmware a program is
// written for (classic: the program as it always was, grbl 1.1 in laser mode,
// Marlin 2.0.9 or later with the laser feature, LinuxCNC with a laser wired
// to its spindle) and how the raster block moves
// (both ways, trimmed to the copper, rapid over wide gaps, overscan). The
// values come as texts from "Parameter.ini" or the converter's options; this
// header reads them into typed settings and names a bad one in German.
//
//   TControllerTexts texts;
//   texts.Controller = "grbl";
//   texts.LaserPower = "80 %";
//   texts.RapidGap = "3";
//   TControllerSettings s = ReadControllerSettings(texts, "M3 S255", true);
//   // s.Controller == TController::Grbl, s.LaserPower == "800" (of $30=1000), s.Path.RapidGapMm == 3
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "job/mill_values.h"

namespace leiterbahn {

enum class TController {
  Classic,   // the program as it always was: M17 ... M18, M3/M5 before every run
  Grbl,      // grbl 1.1, grblHAL, FluidNC in laser mode ($32=1)
  Marlin,    // Marlin 2.0.9 or later with the laser feature (inline power)
  LinuxCnc,  // LinuxCNC 2.9 (RS274/NGC), the laser wired to the spindle (M3 S, M5)
};

// Where a profile lays the picture on the machine (placement.h).
enum class TPlacementKind {
  Classic,  // top row at the lowest Y; row 0 and column 0 never worked
  Upright,  // top row at the highest Y; every row and column worked
};

// How a profile's laser program switches the laser over the copper, in the
// raster, the outline and the rings alike (a Z-feed program always lowers
// and lifts its tool by the job's commands).
enum class TLaserSwitching {
  ToolCommands,  // the job's own commands before every run (M3/M5): the classic program
  InlinePower,   // switched on once, the power as the S of every move (S0 off the copper): grbl, Marlin
  Spindle,       // a laser on the spindle: M3 S<power> before each copper run, M5 after it: LinuxCNC
};

// What a firmware makes of what the program leaves to it, for timing a
// program: grbl and LinuxCNC count the P of G4 in seconds and run G0 at the
// axes' maximum rates, and grbl waits its stepper idle delay $1 (25 ms by
// default) each time its motion runs out; Marlin, and the machines of the
// classic program, count milliseconds, run G0 at the F in force and wait
// nothing.
struct TFirmwareTiming {
  bool DwellInSeconds = false;
  bool RapidAtMaximumRate = false;
  double IdleDelayMilliseconds = 0;
};

// How a profile's program tells itself apart, for timing a program read
// back (machine/program_header.h): lines that each begin one of the
// program's first lines. The writers write these very constants.
struct TProgramHeaderMark {
  std::string_view FirstLine;  // the program's first line begins so; empty: any
  std::string_view LaterLine;  // one of the first lines begins so; empty: none needed
};

// The first line of the classic header, the Marlin program's too.
inline constexpr std::string_view kStepperOnLine = "M17  ;Schrittmotoren ein";
// The grbl program's title begins so.
inline constexpr std::string_view kGrblMark = "; grbl 1.1";
// The LinuxCNC program's title begins so.
inline constexpr std::string_view kLinuxCncMark = "; LinuxCNC (RS274/NGC)";
// Marlin's laser program switches the inline laser on before its raster so.
inline constexpr std::string_view kMarlinInlineMark = "M3 I S0  ;Laser ein im Inline-Modus";

// The S of full power where "Maximalleistung:" is empty: grbl's default
// $30, Marlin's default PWM scale (the classic program is Marlin's too).
// LinuxCNC's S is the spindle's, scaled in its HAL file: it has no default.
inline constexpr std::int64_t kDefaultMaxPowerGrbl = 1000;
inline constexpr std::int64_t kDefaultMaxPowerMarlin = 255;
inline constexpr std::int64_t kMostMaxPower = 1000000;
// A mill's S where "Spindeldrehzahl:" and "Maximalleistung:" are empty
// (mill_values.h): the S of full power, and for LinuxCNC, whose S is in the
// spindle's unit set in its HAL file, 10000 rpm, usually.
inline constexpr std::int64_t kDefaultLinuxCncSpindleSpeed = 10000;

// One controller profile: everything the core and the front ends know of a
// firmware beside its writer (raster/gcode_generator.cpp).
struct TControllerProfile {
  TController Controller;
  std::string_view Word;       // the value of "Steuerung:" and --controller, in the estimate's report too
  std::string_view ShownName;  // in the window's title and in messages
  TProgramHeaderMark Mark;
  TFirmwareTiming Timing;
  std::optional<std::int64_t> DefaultMaxPower;
  TPlacementKind Placement;
  TLaserSwitching Switching;
  std::int64_t DefaultSpindleSpeed;  // a mill's S of M3 by default; the classic program never mills
};

// The profiles, in the order the help and the messages name them. A mark
// that asks for more lines is tried before one that asks for fewer, so the
// Marlin program is not taken for the classic one.
inline constexpr auto kControllerProfiles = std::to_array<TControllerProfile>({
    {TController::Classic, "classic", "classic", {kStepperOnLine, {}}, {}, kDefaultMaxPowerMarlin,
     TPlacementKind::Classic, TLaserSwitching::ToolCommands, kDefaultMaxPowerMarlin},
    {TController::Grbl, "grbl", "grbl", {{}, kGrblMark}, {true, true, 25}, kDefaultMaxPowerGrbl,
     TPlacementKind::Upright, TLaserSwitching::InlinePower, kDefaultMaxPowerGrbl},
    {TController::Marlin, "marlin", "Marlin", {kStepperOnLine, kMarlinInlineMark}, {}, kDefaultMaxPowerMarlin,
     TPlacementKind::Upright, TLaserSwitching::InlinePower, kDefaultMaxPowerMarlin},
    {TController::LinuxCnc, "linuxcnc", "LinuxCNC", {kLinuxCncMark, {}}, {true, true, 0}, std::nullopt,
     TPlacementKind::Upright, TLaserSwitching::Spindle, kDefaultLinuxCncSpindleSpeed},
});

// The row of a controller.
const TControllerProfile& ProfileOf(TController controller);

// The profiles' words as the help and the refusal list them, joined by
// `separator`: "classic|grbl|marlin|linuxcnc".
std::string ControllerWords(std::string_view separator);

// The keys of "Parameter.ini" that set the values below; each is optional.
inline constexpr const char* kControllerKeyName = "Steuerung:";
inline constexpr const char* kLaserPowerKeyName = "Laserleistung:";
// The S of full power, which a power in percent is a share of.
inline constexpr const char* kMaxPowerKeyName = "Maximalleistung:";
inline constexpr const char* kBidirectionalKeyName = "Beidseitig scannen:";
inline constexpr const char* kTrimKeyName = "Zeilen kuerzen:";
inline constexpr const char* kRapidGapKeyName = "Eilgang ab Luecke:";
inline constexpr const char* kOverscanKeyName = "Ueberlauf:";
// Where the power comes from when "Laserleistung:" is empty.
inline constexpr const char* kLaserOnKeyName = "Laser-ein Kommando:";
// The offsets after homing, which a profile writes as typed and works from.
inline constexpr const char* kOffsetXKeyName = "X-Offset:";
inline constexpr const char* kOffsetYKeyName = "Y-Offset:";

// The largest overscan and rapid gap: a few millimetres are usual, a length
// beyond a machine's travel only writes coordinates no machine reaches, and
// within it every coordinate stays far below the 10^15 from which FormatFixed
// writes the exponent form ("X-1E23", which grbl refuses and Marlin misreads).
inline constexpr double kMaxPathLengthMm = 100;

// The values as texts, exactly as read or typed; an empty text is the default.
struct TControllerTexts {
  std::string Controller;     // "classic", "grbl", "marlin" or "linuxcnc"
  std::string LaserPower;     // S value of the working moves, "255" or "1000", or a share, "80 %"
  std::string MaxPower;       // S of full power; empty: the profile's DefaultMaxPower
  std::string Bidirectional;  // "ja" or "nein"
  std::string Trim;           // "ja" or "nein": lines without copper skipped, lines cut to their copper
  std::string RapidGap;       // mm: free gaps at least this wide are crossed by G0
  std::string Overscan;       // mm of travel with the laser off before and after each worked stretch
  // The offsets after homing as the job holds them, which grbl and Marlin
  // want whole; none for a caller without a job, whose offsets are not checked.
  std::optional<std::string> OffsetX;
  std::optional<std::string> OffsetY;

  friend bool operator==(const TControllerTexts&, const TControllerTexts&) = default;
};

struct TRasterPathOptions {
  bool Bidirectional = false;
  bool Trim = false;
  std::optional<double> RapidGapMm;  // none: every gap is run at the laser feed
  double OverscanMm = 0;

  bool AnyOn() const { return Bidirectional || Trim || RapidGapMm || OverscanMm > 0; }
};

struct TControllerSettings {
  TController Controller = TController::Classic;
  std::string LaserPower;  // the S text of the working moves; empty unless a profile with inline power needs it
  TRasterPathOptions Path;
  std::optional<TMillValues> Mill;  // a profile's Z mode: how it mills (mill_values.h); none otherwise
};


// A value that is not one of the allowed ones; the message names the key (or
// the converter's option) and what is allowed.
class EControllerValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a message calls a key or option: "Steuerung:" -> "Steuerung";
// "--controller" stays as it is.
std::string_view ValueName(std::string_view keyOrOption);

// Each reads one value; `name` is what the message calls it ("Steuerung:" or
// "--controller"). Blanks around a value are ignored, and the words in either
// case ("GRBL", "Ja").
TController ParseController(std::string_view text, std::string_view name);
bool ParseSwitch(std::string_view text, std::string_view name);                 // ja, nein
double ParseMillimetres(std::string_view text, std::string_view name);          // 0 ... 100, "2.5" or "2,5"
double ParsePositiveMillimetres(std::string_view text, std::string_view name);  // more than 0, up to 100
std::int64_t ParseMaxPower(std::string_view text, std::string_view name);  // a whole number, 1 ... kMostMaxPower

// A power is a number above 0, kept as written ("255"), or a share of the
// maximum above 0 % and up to 100 % ("80 %", "80%", "12,5 %"), which becomes
// the whole S nearest to it, a half rounded up: 80 % of 255 is S204, 50 % of
// 255 is S128. A share that comes to S0 is refused, and so is one without a
// maximum. CheckLaserPower checks the form alone, where the maximum is not
// known yet.
void CheckLaserPower(std::string_view text, std::string_view name);
std::string ParseLaserPower(std::string_view text, std::string_view name, std::optional<std::int64_t> maxPower);
// An offset of a profile: a whole number that IntegerValue reads as it
// stands, so that the header's coordinate and the raster's agree.
void CheckProfileOffset(std::string_view text, std::string_view name);

// The S value of a laser-on command such as "M3 S255", or nothing.
std::optional<std::string> PowerOfLaserOnCommand(std::string_view command);

// The rules the values of the later keys share, for the readers of such
// keys elsewhere (raster_order.h): blanks around a value ignored, a plain
// decimal with "." or "," (nothing for anything else), and the refusal
// "<name> \"<text>\" ist nicht erlaubt; erlaubt <allowed>".
std::string_view TrimmedValue(std::string_view text);
std::optional<double> PlainDecimalValue(std::string_view text);
[[noreturn]] void RefuseValue(std::string_view text, std::string_view name, std::string_view allowed);

// All values at once, named by their keys. The profiles need a power in
// laser mode: LaserPower (a share of MaxPower, else of the controller's
// default), else the S of the laser-on command; with neither the run is
// refused (a bare M3 would burn nothing on grbl and LinuxCNC and full power
// on Marlin). The profiles want whole offsets (CheckProfileOffset).
TControllerSettings ReadControllerSettings(const TControllerTexts& texts, std::string_view laserOnCommand,
                                           bool laserMode);

}  // namespace leiterbahn
