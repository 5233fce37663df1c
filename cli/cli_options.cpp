#include "cli_options.h"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "job/controller_profile.h"
#include "typed_text.h"

namespace leiterbahn::cli {

namespace {

// The other options; Short is 0 where there is no short form.
struct TOption {
  const char* Name;
  char Short;
  bool TakesValue;
};

constexpr std::array<TOption, 26> kOptions = {{
    {"output", 'o', true},
    {"params", 'p', true},
    {"unit", 0, true},
    {"mode", 0, true},
    {"no-outline", 0, false},
    {"no-pause", 0, false},
    {"no-homing", 0, false},
    {"invert", 0, false},
    {"flip", 0, false},
    {"rotate", 0, false},
    {"save-picture", 0, true},
    {"info", 0, false},
    {"quiet", 'q', false},
    {"help", 'h', false},
    {"version", 0, false},
    {"accel", 0, true},
    {"max-rate", 0, true},
    {"junction-deviation", 0, true},
    {"estimate", 0, true},
    {"backplot", 0, true},
    {"backplot-travel", 0, false},
    {"verify", 0, false},
    {"replay", 0, true},
    {"pitch", 0, true},
    {"bidirectional", 0, false},
    {"trim", 0, false},
}};

// The machine value that "--<name> TEXT" replaces, or nullptr.
const TParameterKey* FindOverride(std::string_view name) {
  for (const TParameterKey& key : kParameterKeys)
    if (key.Option != nullptr && name == key.Option) return &key;
  return nullptr;
}

// The option's long name, or nullptr when there is none by that name.
const char* FindLong(std::string_view name, bool& takesValue) {
  if (const TParameterKey* key = FindOverride(name)) {
    takesValue = true;
    return key->Option;
  }
  for (const TOption& option : kOptions) {
    if (name == option.Name) {
      takesValue = option.TakesValue;
      return option.Name;
    }
  }
  return nullptr;
}

const TOption* FindShort(char letter) {
  for (const TOption& option : kOptions)
    if (option.Short != 0 && option.Short == letter) return &option;
  return nullptr;
}

// The controller's values are checked as they are given, so that a bad one
// is a usage error that names the option and what it allows.
void CheckControllerValue(const TParameterKey& key, const std::string& value) {
  const std::string name = std::string("--") + key.Option;
  try {
    if (key.Field == &TParameterFields::Controller) ParseController(value, name);
    if (key.Field == &TParameterFields::LaserPower) ParseLaserPower(value, name);
    if (key.Field == &TParameterFields::RapidGap) ParsePositiveMillimetres(value, name);
    if (key.Field == &TParameterFields::Overscan) ParseMillimetres(value, name);
  } catch (const EControllerValueError& error) {
    throw EUsageError(error.what());
  }
}

// The estimate's machine values, checked as they are read.
bool ApplyMachineValue(std::string_view name, const std::string& value, TEstimateValues& machine) {
  const std::string shown = "--" + std::string(name);
  try {
    if (name == "accel") machine.Acceleration = ReadAxisValues(value, shown, kAccelerationUnit);
    else if (name == "max-rate") machine.MaxRate = ReadAxisValues(value, shown, kRateUnit);
    else if (name == "junction-deviation") machine.JunctionDeviation = ReadMachineValue(value, shown, kDeviationUnit);
    else return false;
  } catch (const EMachineValueError& error) {
    throw EUsageError(error.what());
  }
  return true;
}

// Millimetres with a decimal point or comma, above 0.
double PitchValue(const std::string& text) {
  std::string number = text;
  for (char& c : number)
    if (c == ',') c = '.';
  double value = 0;
  const char* end = number.data() + number.size();
  const auto result = std::from_chars(number.data(), end, value);
  if (number.empty() || result.ec != std::errc() || result.ptr != end || !(value > 0) || !std::isfinite(value))
    throw EUsageError("ungültiger Zellabstand: " + text + " (mm über 0, zum Beispiel 0.1)");
  return value;
}

void Apply(std::string_view name, const std::string& value, TCliOptions& options) {
  if (ApplyMachineValue(name, value, options.Machine)) return;
  if (const TParameterKey* key = FindOverride(name)) {
    CheckControllerValue(*key, value);
    options.Overrides.push_back({key->Field, Latin1FromUtf8(value)});
  } else if (name == "bidirectional") {
    options.Overrides.push_back({&TParameterFields::Bidirectional, "ja"});
  } else if (name == "trim") {
    options.Overrides.push_back({&TParameterFields::Trim, "ja"});
  } else if (name == "output") {
    options.Output = value;
  } else if (name == "params") {
    options.Params = value;
    options.ParamsGiven = true;
  } else if (name == "unit") {
    if (value == "mm") options.Unit = kUnitMm;
    else if (value == "cm") options.Unit = kUnitCm;
    else throw EUsageError("unbekannte Maßeinheit: " + value + " (mm oder cm)");
  } else if (name == "mode") {
    if (value == "laser") options.ToolMode = kToolModeLaser;
    else if (value == "z") options.ToolMode = kToolModeZFeed;
    else throw EUsageError("unbekannte Ausgabeart: " + value + " (laser oder z)");
  } else if (name == "no-outline") {
    options.Outline = false;
  } else if (name == "no-pause") {
    options.PauseAfterOutline = false;
  } else if (name == "no-homing") {
    options.Homing = false;
  } else if (name == "invert") {
    options.Transforms.push_back(TTransform::Invert);
  } else if (name == "flip") {
    options.Transforms.push_back(TTransform::Flip);
  } else if (name == "rotate") {
    options.Transforms.push_back(TTransform::Rotate);
  } else if (name == "save-picture") {
    options.SavePicture = value;
  } else if (name == "estimate") {
    options.Estimate = value;
  } else if (name == "backplot") {
    options.Backplot = value;
  } else if (name == "backplot-travel") {
    options.BackplotTravel = true;
  } else if (name == "verify") {
    options.Verify = true;
  } else if (name == "replay") {
    options.Replay = value;
  } else if (name == "pitch") {
    options.Pitch = PitchValue(value);
  } else if (name == "info") {
    options.Info = true;
  } else if (name == "quiet") {
    options.Quiet = true;
  } else if (name == "help") {
    options.Help = true;
  } else if (name == "version") {
    options.Version = true;
  }
}

class TArgumentReader {
 public:
  TArgumentReader(const std::vector<std::string>& arguments, TCliOptions& options)
      : arguments_(arguments), options_(options) {}

  std::vector<std::string> ReadAll() {
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (next_ = 0; next_ < arguments_.size();) {
      const std::string& argument = arguments_[next_++];
      if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
        operands.push_back(argument);
      } else if (argument == "--") {
        optionsEnded = true;
      } else if (argument[1] == '-') {
        ReadLong(argument);
      } else {
        ReadShortGroup(argument);
      }
    }
    return operands;
  }

  bool OutputGiven() const { return outputGiven_; }

 private:
  // "--name", "--name value" or "--name=value".
  void ReadLong(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    bool takesValue = false;
    if (FindLong(name, takesValue) == nullptr) throw EUsageError("unbekannte Option: --" + name);
    if (!takesValue) {
      if (equals != std::string::npos) throw EUsageError("die Option --" + name + " nimmt keinen Wert");
      Use(name, "");
      return;
    }
    Use(name, equals != std::string::npos ? argument.substr(equals + 1) : NextValue("--" + name));
  }

  // "-q", "-qh", "-o value", "-ovalue", "-qo value".
  void ReadShortGroup(const std::string& argument) {
    for (std::size_t i = 1; i < argument.size(); ++i) {
      const TOption* option = FindShort(argument[i]);
      if (option == nullptr) throw EUsageError(std::string("unbekannte Option: -") + argument[i]);
      if (!option->TakesValue) {
        Use(option->Name, "");
        continue;
      }
      const std::string rest = argument.substr(i + 1);
      Use(option->Name, rest.empty() ? NextValue(std::string("-") + argument[i]) : rest);
      return;
    }
  }

  // The argument after an option is its value, even when it begins with "-"
  // (a negative offset).
  const std::string& NextValue(const std::string& shownName) {
    if (next_ >= arguments_.size()) throw EUsageError("die Option " + shownName + " braucht einen Wert");
    return arguments_[next_++];
  }

  void Use(std::string_view name, const std::string& value) {
    if (name == "output") outputGiven_ = true;
    Apply(name, value, options_);
  }

  const std::vector<std::string>& arguments_;
  TCliOptions& options_;
  std::size_t next_ = 0;
  bool outputGiven_ = false;  // also for "-o ''", which names no file and fails as such
};

// Standard input, a pipe or a device: nothing whose name an output could
// take. A missing name counts as a file, so that reading it names the fault.
bool IsStreamPicture(const std::string& picture) {
  if (picture == kStandardInputName) return true;
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(picture, ignored);
  return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

std::string MissingOutputText(const std::string& picture) {
  if (picture == kStandardInputName) return "für ein Bild von der Standardeingabe fehlt der Ausgabename (-o DATEI)";
  return "für " + picture + " fehlt der Ausgabename (-o DATEI): es ist keine gewöhnliche Datei";
}

// --replay reads a program in place of writing one; it needs a picture
// only to check against.
void CheckReplayOptions(const TCliOptions& options) {
  if (options.BackplotTravel && !options.Backplot) throw EUsageError("--backplot-travel gilt nur mit --backplot");
  if (!options.Replay) {
    if (options.Pitch) throw EUsageError("--pitch gilt nur mit --replay");
    return;
  }
  if (!options.Verify && !options.Backplot) throw EUsageError("--replay braucht --backplot oder --verify");
  if (options.Verify && options.Picture.empty()) throw EUsageError("kein Bild angegeben");
  if (options.Pitch && !options.Picture.empty())
    throw EUsageError("--pitch gilt nur ohne Bild; mit Bild hat jede Zelle die Größe eines Pixels");
}

}  // namespace

TCliOptions ParseCliOptions(const std::vector<std::string>& arguments) {
  TCliOptions options;
  TArgumentReader reader(arguments, options);
  const std::vector<std::string> operands = reader.ReadAll();
  if (options.Help || options.Version) return options;
  if (options.Estimate) {
    if (!operands.empty()) throw EUsageError("--estimate schätzt ein Programm, kein Bild: " + operands[0]);
    return options;
  }
  if (operands.size() > 1) throw EUsageError("mehr als ein Bild angegeben: " + operands[1]);
  if (!operands.empty()) options.Picture = operands[0];
  CheckReplayOptions(options);
  if (options.Replay) return options;
  if (operands.empty()) throw EUsageError("kein Bild angegeben");
  if (reader.OutputGiven()) return options;
  if (!IsStreamPicture(options.Picture)) {
    options.Output = DefaultOutputName(options.Picture);
  } else if (!options.Info) {
    throw EUsageError(MissingOutputText(options.Picture));
  }
  return options;
}

std::string DefaultOutputName(const std::string& picture) {
  return std::filesystem::path(picture).replace_extension(".gcode").string();
}

std::string HelpText() {
  return R"(Aufruf: leiterbahn-cli [OPTIONEN] BILD.bmp
       leiterbahn-cli --replay PROGRAMM.gcode --backplot DATEI.png [--pitch MM]
       leiterbahn-cli --replay PROGRAMM.gcode --verify [OPTIONEN] BILD.bmp

Wandelt das BMP-Bild einer Leiterplatte in ein G-Code-Programm, so wie das
Fenster nach "BMP Laden" mit "G-Code speichern". Die Maschinenwerte kommen aus
der Parameterdatei; ohne Optionen gelten die Einstellungen, mit denen das
Fenster startet (Maßeinheit cm, M3 / M5 LaserIO, Umriss, Pause und Homing an).

  -o, --output DATEI      zu schreibende G-Code-Datei; ohne Angabe der Pfad des
                          Bildes, die Endung des Dateinamens durch .gcode ersetzt
                          (nötig, wenn das Bild keine gewöhnliche Datei ist);
                          - für die Standardausgabe
  -p, --params DATEI      Parameterdatei; ohne Angabe Parameter.ini im aktuellen
                          Ordner
      --unit mm|cm        Maßeinheit-BMP beim Laden (Vorgabe cm)
      --mode laser|z      Ausgabe als M3 / M5 LaserIO (laser, Vorgabe) oder als
                          Z-Vorschub (z)
      --no-outline        ohne Umriss
      --no-pause          ohne die 5 s Pause nach dem Umriss
      --no-homing         ohne G28-Homing vor dem Start
      --invert            Bild invertieren ("Invertiere BMP")
      --flip              Bild auf den Kopf stellen ("Spiegele BMP")
      --rotate            Bild eine Vierteldrehung gegen den Uhrzeigersinn
                          drehen ("Drehe BMP")
                          Diese drei sind wiederholbar und wirken in der
                          angegebenen Reihenfolge.

  Maschinenwerte; jede Option ersetzt einen Wert der Parameterdatei, T gilt so,
  wie es dasteht, wie ein Text im Fenster:
      --laser-speed T     Lasergeschwindigkeit, mm/s
      --rapid-speed T     Eilganggeschwindigkeit, mm/s
      --z-speed T         Z-Geschwindigkeit, mm/s
      --threshold T       RGB-Schaltschwelle (RGB-Summenfilter), 0 bis 255
      --laser-on T        Laser-ein Kommando
      --laser-off T       Laser-aus Kommando
      --offset-x T        X-Offset nach Homing, mm
      --offset-y T        Y-Offset nach Homing, mm
      --offset-z T        Z-Offset nach Homing
      --max-accel T       Max Acceleration (eine ganze G-Code-Zeile)
      --default-accel T   Default Acceleration (eine ganze G-Code-Zeile)

  Maschinenwerte der Zeitschätzung (ersetzen die Parameterdatei und die
  M201-/M204-Zeilen des Programms; Zahlen mit Dezimalpunkt):
      --accel A           Beschleunigung in mm/s², für alle Achsen (500) oder je
                          Achse als X,Y oder X,Y,Z (800,800,100)
      --max-rate V        Maximalgeschwindigkeit in mm/min (Eilgang und Grenze
                          jedes Vorschubs), ebenso
      --junction-deviation MM
                          Knickabweichung in mm (grbl $11)
      --estimate PROGRAMM.gcode
                          die Maschinenzeit eines beliebigen Programms schätzen
                          und aufschlüsseln, ohne Bild; liest die Parameterdatei,
                          wenn sie da ist oder mit -p genannt wird

  Steuerung und Rasterweg (jede Option ersetzt den Wert der Parameterdatei):
      --controller classic|grbl|marlin
                          für welche Steuerung das Programm ist ("Steuerung:",
                          Vorgabe classic: das Programm wie immer)
      --laser-power S     Leistung der Fahrbefehle über Kupfer ("Laserleistung:";
                          ohne Angabe das S des Laser-ein Kommandos)
      --bidirectional     die Zeilen abwechselnd hin und zurück lasern
      --trim              Zeilen ohne Kupfer auslassen, jede Zeile vom ersten
                          bis zum letzten Kupfer
      --rapid-gap N       freie Lücken ab N mm im Eilgang (G0) überfahren
      --overscan N        N mm Anlauf und Auslauf mit Laser aus an jedem
                          gelaserten Abschnitt

      --save-picture DATEI.bmp
                          zusätzlich das Bild so, wie es bewertet wird (nach den
                          Umformungen), als 24-Bit-BMP speichern
      --info              die Werte zeigen, die das Fenster nach dem Laden
                          anzeigt (Pixel, DPI, Breite und Höhe in mm,
                          Y-Zeilenabstand), und ohne G-Code enden; liest keine
                          Parameterdatei und schreibt nichts

  Prüfen und Zeichnen des Programms (nach dem Schreiben oder mit --replay):
      --verify            das geschriebene Programm wieder einlesen und prüfen,
                          ob es genau die Zellen bearbeitet, die das Bild als
                          Kupfer einstuft; bei einer Abweichung Exit-Status 1
      --backplot DATEI.png
                          zeichnen, was das Programm bearbeitet: ein Pixel je
                          Bildpixel, mit dem Rand des Umrisses, bearbeitete
                          Zellen schwarz (grau nach Leistung, wo S wechselt)
      --backplot-travel   dazu die Leerfahrten hellblau
      --replay PROGRAMM.gcode
                          ein vorhandenes Programm lesen statt eines zu
                          schreiben; mit --backplot auch ohne Bild, mit --verify
                          gegen BILD.bmp mit den üblichen Ladeoptionen (--mode z
                          für ein Z-Vorschub-Programm)
      --pitch MM          Zellgröße der Zeichnung für --replay ohne Bild
                          (Vorgabe 0.1)

  -q, --quiet             kein Fortschrittsbalken und keine Zusammenfassung
  -h, --help              diese Hilfe zeigen
      --version           die Version zeigen

Als BILD liest - das Bild von der Standardeingabe, etwa aus einer Pipe.

Zahlen in der Ausgabe (--info und die Zusammenfassung) stehen mit Dezimalpunkt,
unabhängig von den Ländereinstellungen. Die Zusammenfassung nennt die
Laufzeit bei den programmierten Vorschüben und die Schätzung mit Beschleunigung
und den Stopps, die die Firmware bei jedem Umschalten des Lasers macht.

Exit-Status: 0 Erfolg, 1 Fehler bei der Umwandlung oder Abweichung bei --verify,
2 falscher Aufruf.
)";
}

}  // namespace leiterbahn::cli
