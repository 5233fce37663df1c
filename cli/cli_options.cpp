#include "cli_options.h"

#include <array>
#include <filesystem>
#include <string_view>

#include "typed_text.h"

namespace leiterbahn::cli {

namespace {

// Options that replace one machine value of the parameter file.
struct TOverrideOption {
  const char* Name;
  std::string TParameterFields::*Field;
};

constexpr std::array<TOverrideOption, 11> kOverrideOptions = {{
    {"laser-speed", &TParameterFields::LaserSpeed},
    {"rapid-speed", &TParameterFields::RapidSpeed},
    {"z-speed", &TParameterFields::ZSpeed},
    {"threshold", &TParameterFields::Threshold},
    {"laser-on", &TParameterFields::LaserOn},
    {"laser-off", &TParameterFields::LaserOff},
    {"offset-x", &TParameterFields::OffsetX},
    {"offset-y", &TParameterFields::OffsetY},
    {"offset-z", &TParameterFields::OffsetZ},
    {"max-accel", &TParameterFields::MaxAcceleration},
    {"default-accel", &TParameterFields::DefaultAcceleration},
}};

// The other options; Short is 0 where there is no short form.
struct TOption {
  const char* Name;
  char Short;
  bool TakesValue;
};

constexpr std::array<TOption, 15> kOptions = {{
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
}};

const TOverrideOption* FindOverride(std::string_view name) {
  for (const TOverrideOption& option : kOverrideOptions)
    if (name == option.Name) return &option;
  return nullptr;
}

// The option's long name, or nullptr when there is none by that name.
const char* FindLong(std::string_view name, bool& takesValue) {
  if (const TOverrideOption* option = FindOverride(name)) {
    takesValue = true;
    return option->Name;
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

void Apply(std::string_view name, const std::string& value, TCliOptions& options) {
  if (const TOverrideOption* option = FindOverride(name)) {
    options.Overrides.push_back({option->Field, Latin1FromUtf8(value)});
  } else if (name == "output") {
    options.Output = value;
  } else if (name == "params") {
    options.Params = value;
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

}  // namespace

TCliOptions ParseCliOptions(const std::vector<std::string>& arguments) {
  TCliOptions options;
  TArgumentReader reader(arguments, options);
  const std::vector<std::string> operands = reader.ReadAll();
  if (options.Help || options.Version) return options;
  if (operands.empty()) throw EUsageError("kein Bild angegeben");
  if (operands.size() > 1) throw EUsageError("mehr als ein Bild angegeben: " + operands[1]);
  options.Picture = operands[0];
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

Wandelt das BMP-Bild einer Leiterplatte in ein G-Code-Programm, so wie das
Fenster nach "BMP Laden" mit "G-Code speichern". Die Maschinenwerte kommen aus
der Parameterdatei; ohne Optionen gelten die Einstellungen, mit denen das
Fenster startet (Maßeinheit cm, M3 / M5 LaserIO, Umriss, Pause und Homing an).

  -o, --output DATEI      zu schreibende G-Code-Datei; ohne Angabe der Pfad des
                          Bildes, die Endung des Dateinamens durch .gcode ersetzt
                          (nötig, wenn das Bild keine gewöhnliche Datei ist)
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

      --save-picture DATEI.bmp
                          zusätzlich das Bild so, wie es bewertet wird (nach den
                          Umformungen), als 24-Bit-BMP speichern
      --info              die Werte zeigen, die das Fenster nach dem Laden
                          anzeigt (Pixel, DPI, Breite und Höhe in mm,
                          Y-Zeilenabstand), und ohne G-Code enden; liest keine
                          Parameterdatei und schreibt nichts
  -q, --quiet             kein Fortschrittsbalken und keine Zusammenfassung
  -h, --help              diese Hilfe zeigen
      --version           die Version zeigen

Als BILD liest - das Bild von der Standardeingabe, etwa aus einer Pipe.

Zahlen in der Ausgabe (--info und die Zusammenfassung) stehen mit Dezimalpunkt,
unabhängig von den Ländereinstellungen. Die Laufzeit der Zusammenfassung gilt
für die programmierten Vorschübe; die Beschleunigung ist nicht berücksichtigt.

Exit-Status: 0 Erfolg, 1 Fehler bei der Umwandlung, 2 falscher Aufruf.
)";
}

}  // namespace leiterbahn::cli
