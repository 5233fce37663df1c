#include "window_title.h"

#include <QStringList>
#include <optional>
#include <string>

#include "dialogs.h"
#include "job/controller_profile.h"
#include "job/isolation_values.h"
#include "job/power_share.h"
#include "job/raster_order.h"

using namespace leiterbahn;

namespace {

QString Text(const std::string& value) { return QString::fromLatin1(value).trimmed(); }

template <typename Parse>
bool Reads(Parse parse) {
  try {
    parse();
    return true;
  } catch (const EControllerValueError&) {
    return false;
  }
}

void AddSwitch(const std::string& value, const char* key, const QString& shown, QStringList& parts) {
  bool on = false;
  if (Reads([&] { on = ParseSwitch(value, key); }) && on) parts << shown;
}

// The profile, its power and how it works the copper: what a profile does
// otherwise than the classic program, which works rows at the picture's
// pitch with the laser-on command's power.
void AddController(const TParameterFields& fields, QStringList& parts) {
  TController controller = TController::Classic;
  if (!Reads([&] { controller = ParseController(fields.Controller, kControllerKeyName); })) return;
  if (controller == TController::Classic) return;
  parts << QString::fromUtf8(ProfileOf(controller).ShownName);
  if (const std::optional<TPowerShare> share = PowerShareOf(fields))
    parts << QStringLiteral("Leistung %1 %").arg(QString::fromStdString(PercentText(share->Percent)));
  std::optional<TRasterOrder> order;
  if (Reads([&] { order = ParseRasterOrder(fields.Order, kOrderKeyName); }))
    parts << (order == TRasterOrder::Rows ? QStringLiteral("Zeilen") : QStringLiteral("Bänder"));
  std::optional<double> interval;
  if (Reads([&] { interval = ParseLineInterval(fields.LineInterval, kLineIntervalKeyName); }) && interval)
    parts << QStringLiteral("Zeilenabstand %1 mm").arg(Text(fields.LineInterval));
  AddSwitch(fields.Mirror, kMirrorKeyName, QStringLiteral("Unterseite (X gespiegelt)"), parts);
}

void AddIsolation(const TParameterFields& fields, bool acceptNarrowGaps, QStringList& parts) {
  std::int32_t rings = 0;
  if (!Reads([&] { rings = ParseIsolationRings(fields.Isolation, kIsolationKeyName); }) || rings == 0) return;
  double beam = kDefaultBeamMm;
  Reads([&] { beam = ParseBeam(fields.Beam, kBeamKeyName); });
  parts << QStringLiteral("Isolation %1 %2, Strahl %3 mm")
               .arg(rings)
               .arg(rings == 1 ? QStringLiteral("Ring") : QStringLiteral("Ringe"))
               .arg(Text(fields.Beam).isEmpty() ? QString::number(beam) : Text(fields.Beam));
  bool climb = false;
  if (Reads([&] { climb = ParseMillDirection(fields.MillDirection, kMillDirectionKeyName); }) && climb)
    parts << QStringLiteral("Gleichlauf");
  if (acceptNarrowGaps) parts << QStringLiteral("enge Lücken zugelassen");
}

void AddPathOptions(const TParameterFields& fields, QStringList& parts) {
  AddSwitch(fields.Bidirectional, kBidirectionalKeyName, QStringLiteral("beidseitig"), parts);
  AddSwitch(fields.Trim, kTrimKeyName, QStringLiteral("Zeilen gekürzt"), parts);
  if (!Text(fields.RapidGap).isEmpty() &&
      Reads([&] { ParsePositiveMillimetres(fields.RapidGap, kRapidGapKeyName); }))
    parts << QStringLiteral("Eilgang ab %1 mm").arg(Text(fields.RapidGap));
  double overscan = 0;
  if (Reads([&] { overscan = ParseMillimetres(fields.Overscan, kOverscanKeyName); }) && overscan > 0)
    parts << QStringLiteral("Überlauf %1 mm").arg(Text(fields.Overscan));
}

}  // namespace

QString WindowTitle(const TParameterFields& fields, bool acceptNarrowGaps) {
  QStringList parts;
  AddController(fields, parts);
  AddPathOptions(fields, parts);
  AddIsolation(fields, acceptNarrowGaps, parts);
  const QString name = QString::fromLatin1(kProgramTitle);
  return parts.isEmpty() ? name : name + QStringLiteral(" – ") + parts.join(QStringLiteral(", "));
}
