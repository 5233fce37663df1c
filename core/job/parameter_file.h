// The parameter file "Parameter.ini": the machine values (speeds, RGB
// threshold, tool commands, offsets after homing, acceleration commands) that
// fill the window's machine fields at start-up. Every line is tested against
// the eleven classic keys as case-sensitive substrings; a matching line's
// value is the text from the second character after the line's first ":" to
// its end. The keys added later count only at the start of a line (after
// blanks), and their value is the rest of the line without blanks around it.
// A line that holds no key but resembles one is ignored all the same, and
// the reader says so.
//
//   TParameterFields fields;
//   ReadParameterFile(fields);   // "Parameter.ini" in the working folder
//   // "Laser-ein Kommando: M3 S255" gave fields.LaserOn == "M3 S255"
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "job/controller_profile.h"
#include "job/gcode_job.h"
#include "job/isolation_values.h"
#include "job/mill_values.h"
#include "job/placement.h"
#include "job/raster_order.h"

namespace leiterbahn {

inline constexpr const char* kParameterFileName = "Parameter.ini";

// The values as bytes, exactly as they stand in the file.
struct TParameterFields {
  std::string LaserSpeed;           // "Lasergeschwindigkeit:"   -> Edit10, mm/s
  std::string RapidSpeed;           // "Eilganggeschwindigkeit:" -> Edit11, mm/s
  std::string ZSpeed;               // "Z-Geschwindigkeit:"      -> Edit17, mm/s
  std::string Threshold;            // "RGB-Summenfilter:"       -> Edit8, 0 ... 255
  std::string LaserOn;              // "Laser-ein Kommando:"     -> Edit12, G-code text
  std::string LaserOff;             // "Laser-aus Kommando:"     -> Edit13, G-code text
  std::string OffsetX;              // "X-Offset:"               -> Edit15, whole mm
  std::string OffsetY;              // "Y-Offset:"               -> Edit16, whole mm
  std::string OffsetZ;              // "Z-Offset:"               -> Edit14
  std::string MaxAcceleration;      // "Max Acceleration:"       -> Edit19, G-code line
  std::string DefaultAcceleration;  // "Default Acceleration:"   -> Edit18, G-code line
  // The time estimate's machine values; the window has no fields for them.
  std::string Acceleration;         // "Beschleunigung:"         mm/s², "A", "X,Y" or "X,Y,Z"
  std::string MaxRate;              // "Maximalgeschwindigkeit:" mm/min, the same forms
  std::string JunctionDeviation;    // "Knickabweichung:"        mm
  // Optional, without a window field: a file without them gives the classic program.
  std::string Controller;           // "Steuerung:"              classic, grbl, marlin, linuxcnc
  std::string LaserPower;           // "Laserleistung:"          S of the working moves, or "80 %"
  std::string MaxPower;             // "Maximalleistung:"        S of full power (grbl $30)
  std::string Bidirectional;        // "Beidseitig scannen:"     ja, nein
  std::string Trim;                 // "Zeilen kuerzen:"         ja, nein
  std::string RapidGap;             // "Eilgang ab Luecke:"      mm
  std::string Overscan;             // "Ueberlauf:"              mm
  std::string Mirror;               // "Spiegeln:"               ja, nein
  // The estimate's once more, later: the firmware's wait after every stop.
  std::string IdleDelay;            // "Leerlaufverzoegerung:"   ms, 0 ... 255
  std::string Order;                // "Reihenfolge:"            Bänder, Zeilen
  std::string LineInterval;         // "Zeilenabstand:"          mm
  std::string Isolation;            // "Isolation:"              rings, 0 ... 20
  std::string Beam;                 // "Strahlbreite:"           mm
  std::string MillDirection;        // "Fraesrichtung:"          gegenlauf, gleichlauf
  std::string CutDepth;             // "Frästiefe:"              mm below the surface Z0
  std::string SafeHeight;           // "Sicherheitshöhe:"        mm above it
  std::string SpindleSpeed;         // "Spindeldrehzahl:"        S of M3
  std::string SpinUp;               // "Anlaufzeit:"             s

  friend bool operator==(const TParameterFields&, const TParameterFields&) = default;
};

// One machine value: its key in the parameter file, the converter's option
// that replaces it, the window's field that shows it and the job text it
// becomes. Adding a machine value means adding a field here and a row below.
struct TParameterKey {
  const char* Key;
  std::string TParameterFields::*Field;
  const char* Option = nullptr;                // "--<Option> TEXT"; nullptr: none
  const char* WindowField = nullptr;           // object name of the window's edit; nullptr: none
  std::string TGCodeJob::*JobText = nullptr;   // nullptr: the job has no text of its own for it
};

// The keys in the order they are tested.
inline constexpr auto kParameterKeys = std::to_array<TParameterKey>({
    {"Lasergeschwindigkeit:", &TParameterFields::LaserSpeed, "laser-speed", "Edit10", &TGCodeJob::LaserSpeedText},
    {"Eilganggeschwindigkeit:", &TParameterFields::RapidSpeed, "rapid-speed", "Edit11", &TGCodeJob::RapidSpeedText},
    {"Z-Geschwindigkeit:", &TParameterFields::ZSpeed, "z-speed", "Edit17", &TGCodeJob::ZSpeedText},
    {"RGB-Summenfilter:", &TParameterFields::Threshold, "threshold", "Edit8", &TGCodeJob::ThresholdText},
    {"Laser-ein Kommando:", &TParameterFields::LaserOn, "laser-on", "Edit12", &TGCodeJob::LaserOnText},
    {"Laser-aus Kommando:", &TParameterFields::LaserOff, "laser-off", "Edit13", &TGCodeJob::LaserOffText},
    {"X-Offset:", &TParameterFields::OffsetX, "offset-x", "Edit15", &TGCodeJob::OffsetXText},
    {"Y-Offset:", &TParameterFields::OffsetY, "offset-y", "Edit16", &TGCodeJob::OffsetYText},
    {"Z-Offset:", &TParameterFields::OffsetZ, "offset-z", "Edit14", &TGCodeJob::OffsetZText},
    {"Max Acceleration:", &TParameterFields::MaxAcceleration, "max-accel", "Edit19",
     &TGCodeJob::MaxAccelerationText},
    {"Default Acceleration:", &TParameterFields::DefaultAcceleration, "default-accel", "Edit18",
     &TGCodeJob::DefaultAccelerationText},
    // Machine values for the time estimate only: no window field, no job text.
    {"Beschleunigung:", &TParameterFields::Acceleration},
    {"Maximalgeschwindigkeit:", &TParameterFields::MaxRate},
    {"Knickabweichung:", &TParameterFields::JunctionDeviation},
    {kControllerKeyName, &TParameterFields::Controller, "controller", nullptr, &TGCodeJob::ControllerText},
    {kLaserPowerKeyName, &TParameterFields::LaserPower, "laser-power", nullptr, &TGCodeJob::LaserPowerText},
    {kMaxPowerKeyName, &TParameterFields::MaxPower, "max-power", nullptr, &TGCodeJob::MaxPowerText},
    {kBidirectionalKeyName, &TParameterFields::Bidirectional, nullptr, nullptr, &TGCodeJob::BidirectionalText},
    {kTrimKeyName, &TParameterFields::Trim, nullptr, nullptr, &TGCodeJob::TrimText},
    {kRapidGapKeyName, &TParameterFields::RapidGap, "rapid-gap", nullptr, &TGCodeJob::RapidGapText},
    {kOverscanKeyName, &TParameterFields::Overscan, "overscan", nullptr, &TGCodeJob::OverscanText},
    {kMirrorKeyName, &TParameterFields::Mirror, nullptr, nullptr, &TGCodeJob::MirrorText},
    {"Leerlaufverzoegerung:", &TParameterFields::IdleDelay},
    {kOrderKeyName, &TParameterFields::Order, nullptr, nullptr, &TGCodeJob::OrderText},
    {kLineIntervalKeyName, &TParameterFields::LineInterval, "line-interval", nullptr, &TGCodeJob::LineIntervalText},
    {kIsolationKeyName, &TParameterFields::Isolation, "isolation", nullptr, &TGCodeJob::IsolationText},
    {kBeamKeyName, &TParameterFields::Beam, "beam", nullptr, &TGCodeJob::BeamText},
    {kMillDirectionKeyName, &TParameterFields::MillDirection, "mill-direction", nullptr,
     &TGCodeJob::MillDirectionText},
    {kCutDepthKeyName, &TParameterFields::CutDepth, "cut-depth", nullptr, &TGCodeJob::CutDepthText},
    {kSafeHeightKeyName, &TParameterFields::SafeHeight, "safe-height", nullptr, &TGCodeJob::SafeHeightText},
    {kSpindleSpeedKeyName, &TParameterFields::SpindleSpeed, "spindle-speed", nullptr, &TGCodeJob::SpindleSpeedText},
    {kSpinUpKeyName, &TParameterFields::SpinUp, "spin-up", nullptr, &TGCodeJob::SpinUpText},
});

// The first rows of kParameterKeys, the window's fields, which keep the
// rule the file always had: a substring anywhere in the line.
inline constexpr std::size_t kClassicKeyCount = 11;

// The value of one line for a classic key: from the second character after its first ":".
std::string ParameterLineValue(const std::string& line);

// A line with a ":" that sets no field but whose text before the ":" comes
// within two letters of a key, or equals one but for case and blanks:
// "steuerung: grbl", "Steuerung : grbl", "Ueberluaf: 2". Comment lines (";",
// "#") are no such lines.
struct TParameterLineWarning {
  std::uint64_t LineNumber = 0;  // from 1
  std::string Line;              // as read, without its line end
  const char* Key = nullptr;     // the key it resembles
};

// What the reader accepts: the converter reads a pipe ("-p <(...)") or a
// device as well; the window reads at start-up, before it is shown, and
// takes a regular file only, so that a pipe cannot keep it from opening.
enum class TParameterFileKinds { AnyFile, RegularFileOnly };

// A parameter file over 1 MiB or a value over 4 KiB; the message names the
// file and the line.
class EParameterFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Empties the fields, then reads the file line by line and fills them; a
// later line wins. Returns the lines that resemble a key, in file order.
// Throws EInOutError: for a missing file "File not found" with every field
// empty, also for a file that is no regular file when only those are taken
// ("File access denied"); for a read error part-way with the fields read so
// far kept. Throws EParameterFileError at the line that crosses a limit,
// with the fields before it kept.
std::vector<TParameterLineWarning> ReadParameterFile(TParameterFields& fields,
                                                     const std::string& path = kParameterFileName,
                                                     TParameterFileKinds kinds = TParameterFileKinds::AnyFile);

}  // namespace leiterbahn
