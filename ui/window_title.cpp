/*
 * Builds the window's caption from the run's parameter fields. Each helper tries one field with
 * the job parsers and appends a short label to the shared list only when the value parses and
 * differs from the classic default. A field whose parse throws EControllerValueError adds nothing.
 * WindowTitle joins the labels after the program's name.
 */
#include "window_title.h"

#include <QStringList>
#include <string>

#include "dialogs.h"
#include "job/controller_profile.h"

using namespace leiterbahn;

namespace {

QString Text(const std::string& value) { return QString::fromLatin1(value).trimmed(); }

// Turns a parse that throws EControllerValueError into false; any other exception passes through.
template <typename Parse>
bool Reads(Parse parse) {
  try {
    parse();
    return true;
  } catch (const EControllerValueError&) {
    return false;
  }
}

void AddController(const TParameterFields& fields, QStringList& parts) {
  TController controller = TController::Classic;
  if (!Reads([&] { controller = ParseController(fields.Controller, kControllerKeyName); })) return;
  // The classic program is the one the window always wrote: no name.
  if (controller != TController::Classic) parts << QString::fromUtf8(ProfileOf(controller).ShownName);
}

void AddSwitch(const std::string& value, const char* key, const QString& shown, QStringList& parts) {
  bool on = false;
  if (Reads([&] { on = ParseSwitch(value, key); }) && on) parts << shown;
}

void AddPathOptions(const TParameterFields& fields, QStringList& parts) {
  AddSwitch(fields.Bidirectional, kBidirectionalKeyName, QStringLiteral("beidseitig"), parts);
  AddSwitch(fields.Trim, kTrimKeyName, QStringLiteral("Zeilen gekürzt"), parts);
  // A blank gap adds nothing; otherwise it must parse as positive millimetres, and the title shows
  // the trimmed text as typed, not the parsed number.
  if (!Text(fields.RapidGap).isEmpty() &&
      Reads([&] { ParsePositiveMillimetres(fields.RapidGap, kRapidGapKeyName); }))
    parts << QStringLiteral("Eilgang ab %1 mm").arg(Text(fields.RapidGap));
  double overscan = 0;
  // Only a positive overscan shows; "0" parses but adds nothing.
  if (Reads([&] { overscan = ParseMillimetres(fields.Overscan, kOverscanKeyName); }) && overscan > 0)
    parts << QStringLiteral("Überlauf %1 mm").arg(Text(fields.Overscan));
}

}  // namespace

QString WindowTitle(const TParameterFields& fields) {
  QStringList parts;
  AddController(fields, parts);
  AddPathOptions(fields, parts);
  const QString name = QString::fromLatin1(kProgramTitle);
  // With no parts the name stands alone; parts {beidseitig, Überlauf 2 mm} give the name, " – ",
  // then "beidseitig, Überlauf 2 mm".
  return parts.isEmpty() ? name : name + QStringLiteral(" – ") + parts.join(QStringLiteral(", "));
}
