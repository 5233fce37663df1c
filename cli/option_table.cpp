/*
 * Builds the converter's option table at compile time and serves both argument reading and --help
 * from it. Each row's setter is a small function or a template bound to a member pointer of
 * TCliOptions. Rows made by Replacing take their names from kParameterKeys and keep their value as
 * an override of a parameter-file field. FindLongOption and FindShortOption walk the table to find
 * a row, and ApplyOption runs it, turning the value errors of the machine and controller checkers
 * into usage errors. HelpText renders the same rows, between the usage text and the closing text,
 * with the help column aligned.
 */
#include "option_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "job/controller_profile.h"
#include "job/estimate_values.h"
#include "job/raster_order.h"
#include "job/isolation_values.h"
#include "job/mill_values.h"
#include "typed_text.h"

namespace leiterbahn::cli {

namespace {

// ---- What the options set ---------------------------------------------------

template <bool TCliOptions::*Flag, bool Value = true>
void SetFlag(TCliOptions& options, const TGivenValue&) {
  // Value defaults to true, so a flag that sets its field needs only the member, while rows such
  // as no-outline pass false and clear it with the same template.
  options.*Flag = Value;
}

// The optional becomes engaged with the text exactly as given, even an empty one; no path is
// checked here.
template <std::optional<std::string> TCliOptions::*Path>
void SetPath(TCliOptions& options, const TGivenValue& value) {
  options.*Path = value.Text;
}

template <TTransform Transform>
void AddTransform(TCliOptions& options, const TGivenValue&) {
  // Each occurrence appends one entry, so "--rotate --rotate --flip" leaves three transforms in
  // the order typed.
  options.Transforms.push_back(Transform);
}

// A switch of the parameter file ("ja" or "nein") turned on.
template <std::string TParameterFields::*Field>
void SwitchOn(TCliOptions& options, const TGivenValue&) {
  // "ja" is the parameter file's word for an enabled switch; none of the table's rows pushes the
  // opposite word.
  options.Overrides.push_back({Field, "ja"});
}

// The raster's order, as "Reihenfolge:" names it.
void SetOrder(TCliOptions& options, const TGivenValue& value) {
  // Only the exact lowercase words are accepted, so "Bands" or an empty value throws. The message
  // names the option as shown and the allowed words.
  if (value.Text == "bands") options.Overrides.push_back({&TParameterFields::Order, "Baender"});
  else if (value.Text == "rows") options.Overrides.push_back({&TParameterFields::Order, "Zeilen"});
  else throw EUsageError(value.ShownName + " \"" + value.Text + "\" ist nicht erlaubt; erlaubt sind bands, rows");
}

void SetOutput(TCliOptions& options, const TGivenValue& value) {
  options.Output = value.Text;
  // Records that -o was given at all, alongside the path it names.
  options.OutputGiven = true;
}

void SetParams(TCliOptions& options, const TGivenValue& value) {
  options.Params = value.Text;
  options.ParamsGiven = true;
}

void SetUnit(TCliOptions& options, const TGivenValue& value) {
  // Exact lowercase match only; the stored value is one of the unit constants, not the text.
  if (value.Text == "mm") options.Unit = kUnitMm;
  else if (value.Text == "cm") options.Unit = kUnitCm;
  else throw EUsageError("unbekannte Maßeinheit: " + value.Text + " (mm oder cm)");
}

// Whole dots per inch; beyond 100000 a pixel would be narrower than a
// quarter of a micrometre, which no machine works.
constexpr std::int32_t kLargestDpi = 100000;

void SetDpi(TCliOptions& options, const TGivenValue& value) {
  std::int32_t dpi = 0;
  const char* end = value.Text.data() + value.Text.size();
  // from_chars reads no leading whitespace or plus sign, so " 300" and "+300" fail. "0300" reads
  // as 300, and "-5" parses but fails the lower bound.
  const auto result = std::from_chars(value.Text.data(), end, dpi);
  // The end-pointer test rejects trailing text, so "300dpi" is refused. An overlong number such as
  // "99999999999" gives result_out_of_range and is refused too, while 100000 itself still passes.
  if (value.Text.empty() || result.ec != std::errc() || result.ptr != end || dpi < 1 || dpi > kLargestDpi)
    throw EUsageError("ungültige Auflösung: " + value.Text + " (dpi, eine ganze Zahl von 1 bis " +
                      std::to_string(kLargestDpi) + ")");
  options.Dpi = dpi;
}

void SetMode(TCliOptions& options, const TGivenValue& value) {
  // "laser" and "z" are the only words; any other text, including the empty value, throws.
  if (value.Text == "laser") options.ToolMode = kToolModeLaser;
  else if (value.Text == "z") options.ToolMode = kToolModeZFeed;
  else throw EUsageError("unbekannte Ausgabeart: " + value.Text + " (laser oder z)");
}

// The estimate's machine values; a bad one throws EMachineValueError.
void SetAcceleration(TCliOptions& options, const TGivenValue& value) {
  // ReadAxisValues receives the option's shown name and unit, so its error can name both;
  // ApplyOption then turns that error into a usage error.
  options.Machine.Acceleration = ReadAxisValues(value.Text, value.ShownName, kAccelerationUnit);
}

void SetMaxRate(TCliOptions& options, const TGivenValue& value) {
  options.Machine.MaxRate = ReadAxisValues(value.Text, value.ShownName, kRateUnit);
}

void SetJunctionDeviation(TCliOptions& options, const TGivenValue& value) {
  options.Machine.JunctionDeviation = ReadMachineValue(value.Text, value.ShownName, kDeviationUnit);
}

void SetIdleDelay(TCliOptions& options, const TGivenValue& value) {
  // Unlike the other three machine values, the idle delay is read by its own reader with no unit
  // constant passed.
  options.Machine.IdleDelay = ReadIdleDelay(value.Text, value.ShownName);
}

// Millimetres with a decimal point or comma, above 0.
void SetPitch(TCliOptions& options, const TGivenValue& value) {
  std::string number = value.Text;
  // Commas become points, so "0,1" reads as 0.1, while "1,5,2" becomes "1.5.2" and fails the
  // end-pointer test.
  for (char& c : number)
    if (c == ',') c = '.';
  double pitch = 0;
  const char* end = number.data() + number.size();
  // from_chars for double ignores the locale and also reads exponents, so "1e-1" is accepted as
  // 0.1.
  const auto result = std::from_chars(number.data(), end, pitch);
  // !(pitch > 0) rejects zero, negatives and NaN in one test. isfinite rejects "inf", which
  // from_chars reads successfully.
  if (number.empty() || result.ec != std::errc() || result.ptr != end || !(pitch > 0) || !std::isfinite(pitch))
    throw EUsageError("ungültiger Zellabstand: " + value.Text + " (mm über 0, zum Beispiel 0.1)");
  options.Pitch = pitch;
}

// The controller's values are checked as they are given, so that a bad one
// is a usage error that names the option and what it allows; a bad one
// throws EControllerValueError.
void CheckControllerValue(std::string TParameterFields::*field, const TGivenValue& value) {
  // Each checker runs only for its exception; the parsed result is discarded. Fields with no line
  // here, such as the speeds and the laser commands, reach the overrides unchecked.
  if (field == &TParameterFields::Controller) ParseController(value.Text, value.ShownName);
  if (field == &TParameterFields::LaserPower) CheckLaserPower(value.Text, value.ShownName);
  if (field == &TParameterFields::MaxPower) ParseMaxPower(value.Text, value.ShownName);
  if (field == &TParameterFields::RapidGap) ParsePositiveMillimetres(value.Text, value.ShownName);
  if (field == &TParameterFields::Overscan) ParseMillimetres(value.Text, value.ShownName);
  if (field == &TParameterFields::LineInterval) ParseLineInterval(value.Text, value.ShownName);
  if (field == &TParameterFields::Isolation) ParseIsolationRings(value.Text, value.ShownName);
  if (field == &TParameterFields::Beam) ParseBeam(value.Text, value.ShownName);
  if (field == &TParameterFields::MillDirection) ParseMillDirection(value.Text, value.ShownName);
  if (field == &TParameterFields::CutDepth) ParseCutDepth(value.Text, value.ShownName);
  if (field == &TParameterFields::SafeHeight) ParseSafeHeight(value.Text, value.ShownName);
  if (field == &TParameterFields::SpindleSpeed) ParseSpindleSpeed(value.Text, value.ShownName);
  if (field == &TParameterFields::SpinUp) ParseSpinUp(value.Text, value.ShownName);
}

void ReplaceMachineValue(std::string TParameterFields::*field, const TGivenValue& value, TCliOptions& options) {
  // The check runs first, so a refused value leaves no override behind. It sees the text as typed,
  // before the Latin-1 step.
  CheckControllerValue(field, value);
  // The override keeps the text after Latin1FromUtf8, not the UTF-8 bytes the check saw.
  options.Overrides.push_back({field, Latin1FromUtf8(value.Text)});
}

// ---- The table --------------------------------------------------------------

// The row of an option that replaces a machine value: its name is the one
// kParameterKeys gives the value. A field without one does not compile.
consteval TOptionRow Replacing(std::string TParameterFields::*field, const char* value, const char* help) {
  // Takes the first key for the field that has an option name; a key whose Option is nullptr is
  // passed over.
  for (const TParameterKey& key : kParameterKeys)
    if (key.Field == field && key.Option != nullptr)
      return {.Name = key.Option, .Value = value, .Help = help, .Replaces = field};
  // Throwing during constant evaluation makes the call not a constant expression, so a row for a
  // field without an option name stops the build.
  throw "the parameter file has no option for this field";
}

// The value --controller takes, "classic|grbl|marlin|linuxcnc", from the
// profile table.
consteval std::size_t ControllerWordsLength() {
  std::size_t length = 0;
  // Each word adds one char beyond its length. For n words that covers n-1 separators plus the
  // NUL: words "ab" and "c" give 3+2 = 5, which holds "ab|c" and its terminator.
  for (const TControllerProfile& profile : kControllerProfiles) length += profile.Word.size() + 1;
  return length;  // the separators and the closing NUL
}

constexpr auto kControllerWordsValue = [] {
  // The array is zero-filled and the loop never writes its last slot, so data() is a
  // NUL-terminated string that a row's Value can point at.
  std::array<char, ControllerWordsLength()> words{};
  std::size_t at = 0;
  for (const TControllerProfile& profile : kControllerProfiles) {
    // A separator goes before every word except the first, which keeps the length computed above
    // exact.
    if (at != 0) words[at++] = '|';
    for (const char c : profile.Word) words[at++] = c;
  }
  return words;
}();

constexpr const char* kUsage =
    R"(Aufruf: leiterbahn-cli [OPTIONEN] BILD.bmp
       leiterbahn-cli --replay PROGRAMM.gcode --backplot DATEI.png [--pitch MM]
       leiterbahn-cli --replay PROGRAMM.gcode --verify [OPTIONEN] BILD.bmp

Wandelt das BMP-Bild einer Leiterplatte in ein G-Code-Programm, so wie das
Fenster nach "BMP Laden" mit "G-Code speichern". Die Maschinenwerte kommen aus
der Parameterdatei; ohne Optionen gelten die Einstellungen, mit denen das
Fenster startet (Maßeinheit cm, M3 / M5 LaserIO, Umriss, Pause und Homing an).

)";

// to_array deduces the row count. Designated initializers leave every field not named at its null
// default, which is what marks a row as a heading, a note or an option. The row order is the
// help's order, and the first row with a given name or letter wins a lookup.
constexpr std::array kOptionTable = std::to_array<TOptionRow>({
    {.Name = "output", .Short = 'o', .Value = "DATEI",
     .Help = "zu schreibende G-Code-Datei; ohne Angabe der Pfad des\n"
             "Bildes, die Endung des Dateinamens durch .gcode ersetzt\n"
             "(nötig, wenn das Bild keine gewöhnliche Datei ist);\n"
             "- für die Standardausgabe",
     .Set = SetOutput},
    {.Name = "params", .Short = 'p', .Value = "DATEI",
     .Help = "Parameterdatei; ohne Angabe Parameter.ini im aktuellen\n"
             "Ordner",
     .Set = SetParams},
    {.Name = "unit", .Value = "mm|cm", .Help = "Maßeinheit-BMP beim Laden (Vorgabe cm)", .Set = SetUnit},
    {.Name = "dpi", .Value = "N",
     .Help = "Auflösung des Bildes in dpi (1 bis 100000) statt der\n"
             "in der Datei genannten; nötig, wenn die Datei keine\n"
             "nennt",
     .Set = SetDpi},
    {.Name = "mode", .Value = "laser|z",
     .Help = "Ausgabe als M3 / M5 LaserIO (laser, Vorgabe) oder als\n"
             "Z-Vorschub (z)",
     .Set = SetMode},
    {.Name = "no-outline", .Help = "ohne Umriss", .Set = SetFlag<&TCliOptions::Outline, false>},
    {.Name = "no-pause", .Help = "ohne die 5 s Pause nach dem Umriss",
     .Set = SetFlag<&TCliOptions::PauseAfterOutline, false>},
    {.Name = "no-homing", .Help = "ohne G28-Homing vor dem Start", .Set = SetFlag<&TCliOptions::Homing, false>},
    {.Name = "invert", .Help = "Bild invertieren (\"Invertiere BMP\")", .Set = AddTransform<TTransform::Invert>},
    {.Name = "flip", .Help = "Bild auf den Kopf stellen (\"Spiegele BMP\")", .Set = AddTransform<TTransform::Flip>},
    {.Name = "rotate",
     .Help = "Bild eine Vierteldrehung gegen den Uhrzeigersinn\n"
             "drehen (\"Drehe BMP\")",
     .Set = AddTransform<TTransform::Rotate>},
    {.Note = "Diese drei sind wiederholbar und wirken in der\n"
             "angegebenen Reihenfolge."},

    {.Heading = "Maschinenwerte; jede Option ersetzt einen Wert der Parameterdatei, T gilt so,\n"
                "wie es dasteht, wie ein Text im Fenster:"},
    Replacing(&TParameterFields::LaserSpeed, "T", "Lasergeschwindigkeit, mm/s"),
    Replacing(&TParameterFields::RapidSpeed, "T", "Eilganggeschwindigkeit, mm/s"),
    Replacing(&TParameterFields::ZSpeed, "T", "Z-Geschwindigkeit, mm/s"),
    Replacing(&TParameterFields::Threshold, "T", "RGB-Schaltschwelle (RGB-Summenfilter), 0 bis 255"),
    Replacing(&TParameterFields::LaserOn, "T", "Laser-ein Kommando"),
    Replacing(&TParameterFields::LaserOff, "T", "Laser-aus Kommando"),
    Replacing(&TParameterFields::OffsetX, "T", "X-Offset nach Homing, mm"),
    Replacing(&TParameterFields::OffsetY, "T", "Y-Offset nach Homing, mm"),
    Replacing(&TParameterFields::OffsetZ, "T", "Z-Offset nach Homing"),
    Replacing(&TParameterFields::MaxAcceleration, "T", "Max Acceleration (eine ganze G-Code-Zeile)"),
    Replacing(&TParameterFields::DefaultAcceleration, "T", "Default Acceleration (eine ganze G-Code-Zeile)"),

    {.Heading = "Maschinenwerte der Zeitschätzung (ersetzen die Parameterdatei und die\n"
                "M201-/M204-Zeilen des Programms; Zahlen mit Dezimalpunkt):"},
    {.Name = "accel", .Value = "A",
     .Help = "Beschleunigung in mm/s², für alle Achsen (500) oder je\n"
             "Achse als X,Y oder X,Y,Z (800,800,100)",
     .Set = SetAcceleration},
    {.Name = "max-rate", .Value = "V",
     .Help = "Maximalgeschwindigkeit in mm/min (Eilgang und Grenze\n"
             "jedes Vorschubs), ebenso",
     .Set = SetMaxRate},
    {.Name = "junction-deviation", .Value = "MM", .Help = "Knickabweichung in mm (grbl $11)",
     .Set = SetJunctionDeviation},
    {.Name = "idle-delay", .Value = "MS",
     .Help = "Leerlaufverzögerung nach jedem Stopp in ms, 0 bis 255\n"
             "(grbl $1; Vorgabe 25 für grbl, 0 sonst; 255: keine)",
     .Set = SetIdleDelay},
    {.Name = "estimate", .Value = "PROGRAMM.gcode",
     .Help = "die Maschinenzeit eines beliebigen Programms schätzen\n"
             "und aufschlüsseln, ohne Bild; liest die Parameterdatei,\n"
             "wenn sie da ist oder mit -p genannt wird",
     .Set = SetPath<&TCliOptions::Estimate>},

    {.Heading = "Steuerung und Rasterweg (jede Option ersetzt den Wert der Parameterdatei):"},
    Replacing(&TParameterFields::Controller, kControllerWordsValue.data(),
              "für welche Steuerung das Programm ist (\"Steuerung:\",\n"
              "Vorgabe classic: das Programm wie immer)"),
    Replacing(&TParameterFields::LaserPower, "S",
              "Leistung der Fahrbefehle über Kupfer (\"Laserleistung:\";\n"
              "ohne Angabe das S des Laser-ein Kommandos); mit %\n"
              "ein Anteil der Maximalleistung, etwa 80%"),
    Replacing(&TParameterFields::MaxPower, "S",
              "S der vollen Leistung (\"Maximalleistung:\", Vorgabe\n"
              "grbl 1000 wie $30, marlin und classic 255)"),
    {.Name = "bidirectional", .Help = "die Zeilen abwechselnd hin und zurück lasern",
     .Set = SwitchOn<&TParameterFields::Bidirectional>},
    {.Name = "trim",
     .Help = "Zeilen ohne Kupfer auslassen, jede Zeile vom ersten\n"
             "bis zum letzten Kupfer",
     .Set = SwitchOn<&TParameterFields::Trim>},
    Replacing(&TParameterFields::RapidGap, "N", "freie Lücken ab N mm im Eilgang (G0) überfahren"),
    Replacing(&TParameterFields::Overscan, "N",
              "N mm Anlauf und Auslauf mit Laser aus an jedem\n"
              "gelaserten Abschnitt"),
    {.Name = "mirror",
     .Help = "X spiegeln, für eine Unterseite (\"Spiegeln:\"; nur mit\n"
             "einem Steuerungsprofil, das die Platine aufrecht legt)",
     .Set = SwitchOn<&TParameterFields::Mirror>},
    {.Name = "order", .Value = "bands|rows",
     .Help = "Reihenfolge des Rasters (\"Reihenfolge:\"): bands in\n"
             "Bändern, je Band in X oder Y (Vorgabe der\n"
             "Steuerungsprofile), rows Zeile für Zeile",
     .Set = SetOrder},
    Replacing(&TParameterFields::LineInterval, "MM",
              "Zeilenabstand in mm (\"Zeilenabstand:\"): das Bild in\n"
              "Zellen dieser Seite umrechnen und so bearbeiten, in X\n"
              "und Y; nur mit einem Steuerungsprofil"),

    {.Heading = "Isolation: Ringe um das Kupfer statt des Rasters (jede Option ersetzt den Wert\n"
                "der Parameterdatei):"},
    Replacing(&TParameterFields::Isolation, "N",
              "N Ringe um jede Kupferfläche lasern oder fräsen\n"
              "(\"Isolation:\", 0 bis 20; Vorgabe 0: das Raster)"),
    Replacing(&TParameterFields::Beam, "MM",
              "Breite des Strahls oder Werkzeugs in mm\n"
              "(\"Strahlbreite:\", Vorgabe 0.1)"),
    Replacing(&TParameterFields::MillDirection, "gegenlauf|gleichlauf",
              "Fräsrichtung der Ringe (\"Fraesrichtung:\", Vorgabe\n"
              "gegenlauf: das Kupfer links des Werkzeugs)"),
    {.Name = "accept-narrow-gaps",
     .Help = "die Ringe auch schreiben, wenn Kupferflächen enger als\n"
             "die Strahlbreite liegen (sie bleiben verbunden); ohne\n"
             "die Option wird der Lauf dann verweigert",
     .Set = SetFlag<&TCliOptions::AcceptNarrowGaps>},

    {.Heading = "Fräsen: --mode z mit grbl, Marlin oder LinuxCNC, Z0 auf dem Kupfer, Z+ nach oben\n"
                "(jede Option ersetzt den Wert der Parameterdatei):"},
    Replacing(&TParameterFields::CutDepth, "MM",
              "Z des Schnitts in mm unter dem Kupfer (\"Frästiefe:\",\n"
              "Vorgabe -0.05)"),
    Replacing(&TParameterFields::SafeHeight, "MM",
              "Z jeder Leerfahrt in mm über dem Kupfer\n"
              "(\"Sicherheitshöhe:\", Vorgabe 1)"),
    Replacing(&TParameterFields::SpindleSpeed, "S",
              "S des M3 der Spindel (\"Spindeldrehzahl:\", Vorgabe die\n"
              "Maximalleistung: grbl 1000, marlin 255, linuxcnc 10000)"),
    Replacing(&TParameterFields::SpinUp, "SEKUNDEN",
              "Anlaufzeit der Spindel vor dem ersten Schnitt\n"
              "(\"Anlaufzeit:\", Vorgabe 2)"),

    {.Heading = ""},
    {.Name = "save-picture", .Value = "DATEI.bmp",
     .Help = "zusätzlich das Bild so, wie es bewertet wird (nach den\n"
             "Umformungen), als 24-Bit-BMP speichern",
     .Set = SetPath<&TCliOptions::SavePicture>},
    {.Name = "info",
     .Help = "die Werte zeigen, die das Fenster nach dem Laden\n"
             "anzeigt (Pixel, DPI, Breite und Höhe in mm,\n"
             "Y-Zeilenabstand), und ohne G-Code enden; liest keine\n"
             "Parameterdatei und schreibt nichts",
     .Set = SetFlag<&TCliOptions::Info>},

    {.Heading = "Prüfen und Zeichnen des Programms (nach dem Schreiben oder mit --replay):"},
    {.Name = "verify",
     .Help = "das geschriebene Programm wieder einlesen und prüfen,\n"
             "ob es genau die Zellen bearbeitet, die das Bild als\n"
             "Kupfer einstuft; bei einer Abweichung Exit-Status 1",
     .Set = SetFlag<&TCliOptions::Verify>},
    {.Name = "backplot", .Value = "DATEI.png",
     .Help = "zeichnen, was das Programm bearbeitet: ein Pixel je\n"
             "Bildpixel, mit dem Rand des Umrisses, bearbeitete\n"
             "Zellen schwarz (grau nach Leistung, wo S wechselt)",
     .Set = SetPath<&TCliOptions::Backplot>},
    {.Name = "backplot-travel", .Help = "dazu die Leerfahrten hellblau", .Set = SetFlag<&TCliOptions::BackplotTravel>},
    {.Name = "replay", .Value = "PROGRAMM.gcode",
     .Help = "ein vorhandenes Programm lesen statt eines zu\n"
             "schreiben; mit --backplot auch ohne Bild, mit --verify\n"
             "gegen BILD.bmp mit den üblichen Ladeoptionen (--mode z\n"
             "für ein Z-Vorschub-Programm)",
     .Set = SetPath<&TCliOptions::Replay>},
    {.Name = "pitch", .Value = "MM",
     .Help = "Zellgröße der Zeichnung für --replay ohne Bild\n"
             "(Vorgabe 0.1)",
     .Set = SetPitch},

    {.Heading = ""},
    {.Name = "quiet", .Short = 'q', .Help = "kein Fortschrittsbalken und keine Zusammenfassung",
     .Set = SetFlag<&TCliOptions::Quiet>},
    {.Name = "help", .Short = 'h', .Help = "diese Hilfe zeigen", .Set = SetFlag<&TCliOptions::Help>},
    {.Name = "version", .Help = "die Version zeigen", .Set = SetFlag<&TCliOptions::Version>},
});

constexpr const char* kClosing = R"(
Als BILD liest - das Bild von der Standardeingabe, etwa aus einer Pipe.

Zahlen in der Ausgabe (--info und die Zusammenfassung) stehen mit Dezimalpunkt,
unabhängig von den Ländereinstellungen. Die Zusammenfassung nennt die
Laufzeit bei den programmierten Vorschüben und die Schätzung mit Beschleunigung
und den Stopps, die die Firmware bei jedem Umschalten des Lasers macht.

Exit-Status: 0 Erfolg, 1 Fehler bei der Umwandlung oder Abweichung bei --verify,
2 falscher Aufruf.
)";

// ---- The help ---------------------------------------------------------------

// Where the options' help lines begin; a longer name and value stand on a
// line of their own.
constexpr std::size_t kHelpColumn = 26;

// The lines of a text, each ending in a line break: the first after
// firstIndent, the others after indent.
void AppendLines(std::string& help, std::string_view firstIndent, std::string_view indent, std::string_view lines) {
  std::string_view lineIndent = firstIndent;
  // The test begin <= size still emits one line for an empty text or a text without a final break.
  // A text ending in "\n" gets a last line holding only the indent.
  for (std::size_t begin = 0; begin <= lines.size(); lineIndent = indent) {
    // find returns npos on the last line, and min clamps it to the size. Thus "a\nb" yields "a"
    // (end 1), then "b" (end 3), then begin 4 ends the loop.
    const std::size_t end = std::min(lines.find('\n', begin), lines.size());
    help.append(lineIndent).append(lines.substr(begin, end - begin)).append("\n");
    begin = end + 1;
  }
}

// "  -o, --output DATEI" or "      --unit mm|cm", padded to the help column.
std::string OptionLead(const TOptionRow& option) {
  // A row without a short letter is indented by the width of "  -o, " so that all long names line
  // up.
  std::string lead = option.Short != 0 ? std::string("  -") + option.Short + ", --" : std::string("      --");
  lead += option.Name;
  if (option.Value != nullptr) lead.append(" ").append(option.Value);
  // The +2 keeps at least two spaces before the help text. "  -o, --output DATEI" is 20 chars and
  // gets padded to 26. "      --junction-deviation MM" is 29, so its help starts on the next line,
  // after the 26-space column.
  if (lead.size() + 2 > kHelpColumn) return lead + "\n" + std::string(kHelpColumn, ' ');
  lead.resize(kHelpColumn, ' ');
  return lead;
}

void AppendRow(std::string& help, const TOptionRow& row) {
  const std::string column(kHelpColumn, ' ');
  // A row's kind goes by the first of Heading, then Note, that is set, so an option row must leave
  // both null.
  if (row.Heading != nullptr) {
    help.append("\n");
    // An empty heading prints only the blank line, separating groups without a title.
    if (*row.Heading != '\0') AppendLines(help, "  ", "  ", row.Heading);
  } else if (row.Note != nullptr) {
    AppendLines(help, column, column, row.Note);
  } else {
    // The lead, possibly ending in a line break and the column of spaces, is used as the first
    // indent. Later help lines are indented to the column.
    AppendLines(help, OptionLead(row), column, row.Help);
  }
}

}  // namespace

// The span views the constexpr table itself, which lives for the whole program.
std::span<const TOptionRow> OptionTable() { return kOptionTable; }

const TOptionRow* FindLongOption(std::string_view name) {
  // A linear scan over every row; heading and note rows have no name and are skipped before the
  // comparison.
  for (const TOptionRow& option : kOptionTable)
    if (option.Name != nullptr && name == option.Name) return &option;
  return nullptr;
}

const TOptionRow* FindShortOption(char letter) {
  for (const TOptionRow& option : kOptionTable)
    if (option.Short != 0 && option.Short == letter) return &option;
  return nullptr;
}

void ApplyOption(const TOptionRow& option, const std::string& value, TCliOptions& options) {
  // The shown name is always the long form, so a value refused after "-o" is reported as
  // "--output".
  const std::string shownName = std::string("--") + option.Name;
  // TGivenValue holds references to value and shownName, so it is valid only during this call.
  const TGivenValue given{value, shownName};
  try {
    // A row with Replaces goes through the check-and-override path, and its Set, left null in
    // those rows, is never called.
    if (option.Replaces != nullptr) ReplaceMachineValue(option.Replaces, given, options);
    else option.Set(options, given);
  } catch (const EMachineValueError& error) {
    // Both value-error kinds become EUsageError with the same message, so Run reports them through
    // the usage path. Any other exception passes through unchanged.
    throw EUsageError(error.what());
  } catch (const EControllerValueError& error) {
    throw EUsageError(error.what());
  }
}

std::string HelpText() {
  std::string help = kUsage;
  // Every row, headings and notes included, is rendered in table order.
  for (const TOptionRow& row : kOptionTable) AppendRow(help, row);
  return help + kClosing;
}

}  // namespace leiterbahn::cli
