/*
 * Builds the group box of controller and method values read from Parameter.ini. Show fills the
 * controls from the file's fields, using the first item, zero or unchecked where a value does not
 * parse, and names each unusable value in a red label under its field. Each user edit sets that
 * field's changed flag. Shown and ApplyTo then overwrite only the touched fields and keep every
 * other text exactly as the file has it. After each edit, the enabled states, the power line and
 * the error labels are redone from the resulting fields, and Changed is emitted.
 */
#include "method_group.h"

#include <QGridLayout>
#include <QSignalBlocker>
#include <exception>

#include "job/controller_profile.h"
#include "job/isolation_values.h"
#include "job/power_share.h"
#include "job/raster_order.h"

using namespace leiterbahn;

namespace {

// The items of "Steuerung" are the profiles, in the table's order; each
// stands for its word in "Steuerung:". The classic program is shown in German.
QString ShownItem(const TControllerProfile& profile) {
  return profile.Controller == TController::Classic ? QStringLiteral("klassisch")
                                                    : QString::fromUtf8(profile.ShownName);
}

// The items of "Reihenfolge" and the texts of "Reihenfolge:"; ASCII, so that
// they read the same in a file of any encoding.
constexpr int kOrderBands = 0;
constexpr int kOrderRows = 1;

// Latin-1 maps every byte to one character, so any file byte can be shown. Bytes is the reverse,
// and characters outside Latin-1 do not survive the round trip. Both trim surrounding spaces.
QString Text(const std::string& value) { return QString::fromLatin1(QByteArray::fromStdString(value)).trimmed(); }
std::string Bytes(const QString& text) { return text.trimmed().toLatin1().toStdString(); }

// The refusal of a value, or an empty text for one that can be used.
template <typename Parse>
QString RefusalOf(Parse parse) {
  // The parser is called only for its exception; its result is discarded. Only std::exception
  // texts become refusals; other exception types propagate.
  try {
    parse();
    return {};
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
}

void ShowRefusal(QLabel* label, const QString& refusal) {
  label->setText(refusal);
  // An empty refusal hides the label, so a usable value shows no error row.
  label->setVisible(!refusal.isEmpty());
}

}  // namespace

TMethodGroup::TMethodGroup(QWidget* parent) : QGroupBox(QStringLiteral("Maschine und Verfahren"), parent) {
  setObjectName(QStringLiteral("MethodGroup"));
  CreateControls();
  UpdateStates();
}

// Error labels start hidden and wrap their text, because they span both grid columns.
QLabel* TMethodGroup::AddErrorLabel(const char* name) {
  auto* label = new QLabel(this);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  QPalette red = label->palette();
  red.setColor(QPalette::WindowText, QColor(170, 0, 0));
  label->setPalette(red);
  label->hide();
  return label;
}

void TMethodGroup::CreateControls() {
  // Two columns: captions in column 0 and fields in column 1. addWide spans both.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 6, 8, 8);
  grid->setVerticalSpacing(3);
  int row = 0;
  // row is captured by reference and advanced on each add, so controls appear in the order they
  // are added.
  auto addRow = [&](const QString& caption, QWidget* field) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(field, row++, 1);
  };
  auto addWide = [&](QWidget* widget) { grid->addWidget(widget, row++, 0, 1, 2); };
  auto named = [](QWidget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
  };

  ComboController = new QComboBox(this);
  // Items follow kControllerProfiles, so a combo index is a profile index for Show and ApplyTo.
  // UpdateStates and ShowPower treat index 0 as the classic program.
  for (const TControllerProfile& profile : kControllerProfiles) ComboController->addItem(ShownItem(profile));
  addRow(QStringLiteral("Steuerung"), named(ComboController, "ComboController"));
  addWide(ErrorController = AddErrorLabel("ErrorController"));

  SpinPower = new QDoubleSpinBox(this);
  SpinPower->setRange(0.1, 100);
  SpinPower->setDecimals(1);
  SpinPower->setSuffix(QStringLiteral(" %"));
  addRow(QStringLiteral("Laserleistung"), named(SpinPower, "SpinPower"));
  LabelPower = new QLabel(this);
  LabelPower->setWordWrap(true);
  addWide(named(LabelPower, "LabelPower"));
  addWide(ErrorPower = AddErrorLabel("ErrorPower"));

  ComboOrder = new QComboBox(this);
  ComboOrder->addItems({QStringLiteral("Bänder"), QStringLiteral("Zeilen")});
  addRow(QStringLiteral("Reihenfolge"), named(ComboOrder, "ComboOrder"));
  addWide(ErrorOrder = AddErrorLabel("ErrorOrder"));

  EditLineInterval = new QLineEdit(this);
  EditLineInterval->setPlaceholderText(QStringLiteral("wie das Bild"));
  addRow(QStringLiteral("Zeilenabstand (mm)"), named(EditLineInterval, "EditLineInterval"));
  addWide(ErrorLineInterval = AddErrorLabel("ErrorLineInterval"));

  SpinRings = new QSpinBox(this);
  // Value 0 shows the special text "aus (Raster)", and ApplyTo writes it as "0".
  SpinRings->setRange(0, kMaxIsolationRings);
  SpinRings->setSpecialValueText(QStringLiteral("aus (Raster)"));
  addRow(QStringLiteral("Isolation (Ringe)"), named(SpinRings, "SpinRings"));
  EditBeam = new QLineEdit(this);
  EditBeam->setPlaceholderText(QStringLiteral("0.1"));
  addRow(QStringLiteral("Strahlbreite (mm)"), named(EditBeam, "EditBeam"));
  CheckNarrowGaps = new QCheckBox(QStringLiteral("enge Lücken zulassen"), this);
  addWide(named(CheckNarrowGaps, "CheckNarrowGaps"));
  addWide(ErrorIsolation = AddErrorLabel("ErrorIsolation"));

  CheckMirror = new QCheckBox(QStringLiteral("Unterseite (X spiegeln)"), this);
  addWide(named(CheckMirror, "CheckMirror"));
  addWide(ErrorMirror = AddErrorLabel("ErrorMirror"));

  SpinDpi = new QSpinBox(this);
  // Value 0 shows "72 (Vorgabe)", and DpiWithoutResolution returns nothing for it.
  SpinDpi->setRange(0, 100000);
  SpinDpi->setSpecialValueText(QStringLiteral("72 (Vorgabe)"));
  addRow(QStringLiteral("DPI ohne Angabe"), named(SpinDpi, "SpinDpi"));
  // The resolution notice reuses the red, hidden-by-default error label style.
  LabelResolution = AddErrorLabel("LabelResolution");
  addWide(LabelResolution);

  // The stretched empty row pushes the two buttons to the bottom of the group.
  grid->setRowStretch(row++, 1);
  ReloadButton = new QPushButton(QStringLiteral("Parameter.ini neu laden"), this);
  SaveButton = new QPushButton(QStringLiteral("In Parameter.ini speichern"), this);
  // Without auto-default, focusing a button does not make it the default button that Return would
  // trigger.
  for (QPushButton* button : {ReloadButton, SaveButton}) button->setAutoDefault(false);
  addWide(named(ReloadButton, "ButtonReload"));
  addWide(named(SaveButton, "ButtonSave"));

  // Each call returns a slot bound to one member flag. The flag is referenced, not copied, so the
  // slot sets the member itself.
  auto changed = [this](bool& flag) {
    return [this, &flag] {
      // Show's own setText, setValue and setCurrentIndex fire these signals too. Skipping them
      // keeps every flag false after a Show.
      if (showing_) return;
      flag = true;
      UpdateStates();
      ShowPower();
      ShowValueErrors(Shown());  // a changed value is named as the run would name it
      emit Changed();
    };
  };
  connect(ComboController, &QComboBox::currentIndexChanged, this, changed(controllerChanged_));
  connect(SpinPower, &QDoubleSpinBox::valueChanged, this, changed(powerChanged_));
  connect(ComboOrder, &QComboBox::currentIndexChanged, this, changed(orderChanged_));
  connect(EditLineInterval, &QLineEdit::textChanged, this, changed(intervalChanged_));
  connect(SpinRings, &QSpinBox::valueChanged, this, changed(ringsChanged_));
  connect(EditBeam, &QLineEdit::textChanged, this, changed(beamChanged_));
  connect(CheckMirror, &QCheckBox::toggled, this, changed(mirrorChanged_));
  // Narrow gaps have no flag and no field in ApplyTo; they are read only through AcceptNarrowGaps,
  // so a toggle only emits Changed.
  connect(CheckNarrowGaps, &QCheckBox::toggled, this, [this] { emit Changed(); });
}

void TMethodGroup::Show(const TParameterFields& fields) {
  showing_ = true;
  // read_ is replaced and the flags cleared before the controls are set, so Shown returns exactly
  // the file's fields until the user edits one.
  read_ = fields;
  controllerChanged_ = powerChanged_ = orderChanged_ = intervalChanged_ = ringsChanged_ = beamChanged_ =
      mirrorChanged_ = false;

  // Index 0 stays selected when the value is refused or matches no profile. If several profiles
  // match, the last one wins.
  int controller = 0;
  try {
    const TController read = ParseController(fields.Controller, kControllerKeyName);
    for (std::size_t i = 0; i < kControllerProfiles.size(); ++i)
      if (kControllerProfiles[i].Controller == read) controller = static_cast<int>(i);
  } catch (const EControllerValueError&) {
  }
  ComboController->setCurrentIndex(controller);
  int order = kOrderBands;
  try {
    // A refused order, or any order other than Rows, shows as "Bänder".
    if (ParseRasterOrder(fields.Order, kOrderKeyName) == TRasterOrder::Rows) order = kOrderRows;
  } catch (const EControllerValueError&) {
  }
  ComboOrder->setCurrentIndex(order);
  EditLineInterval->setText(Text(fields.LineInterval));
  int rings = 0;
  try {
    // An unparseable isolation value shows as 0, the raster.
    rings = ParseIsolationRings(fields.Isolation, kIsolationKeyName);
  } catch (const EControllerValueError&) {
  }
  SpinRings->setValue(rings);
  EditBeam->setText(Text(fields.Beam));
  bool mirror = false;
  try {
    mirror = ParseSwitch(fields.Mirror, kMirrorKeyName);
  } catch (const EControllerValueError&) {
  }
  CheckMirror->setChecked(mirror);
  // Errors come from the file's fields, not from the controls, because the controls hold fallbacks
  // for refused values.
  ShowValueErrors(fields);
  UpdateStates();
  // All flags are false here, so ShowPower sets SpinPower to the share computed from the file.
  ShowPower();
  // showing_ is cleared only after every control is set, so none of the signals above count as
  // edits.
  showing_ = false;
}

// Beside its field, in the run's own words, each value of the file that a
// run would refuse.
void TMethodGroup::ShowValueErrors(const TParameterFields& fields) {
  ShowRefusal(ErrorController, RefusalOf([&] { ParseController(fields.Controller, kControllerKeyName); }));
  // An empty power is the laser-on command's, which the run checks itself.
  QString power;
  // The laser power is checked first, and the maximum power only when that check passed, so the
  // label shows at most one refusal. Either field left empty is skipped.
  if (!TrimmedValue(fields.LaserPower).empty())
    power = RefusalOf([&] { CheckLaserPower(fields.LaserPower, kLaserPowerKeyName); });
  if (power.isEmpty() && !TrimmedValue(fields.MaxPower).empty())
    power = RefusalOf([&] { ParseMaxPower(fields.MaxPower, kMaxPowerKeyName); });
  ShowRefusal(ErrorPower, power);
  ShowRefusal(ErrorOrder, RefusalOf([&] { ParseRasterOrder(fields.Order, kOrderKeyName); }));
  ShowRefusal(ErrorLineInterval, RefusalOf([&] { ParseLineInterval(fields.LineInterval, kLineIntervalKeyName); }));
  QString isolation = RefusalOf([&] { ParseIsolationRings(fields.Isolation, kIsolationKeyName); });
  // The rings' refusal is shown in preference to the beam width's, again one at a time.
  if (isolation.isEmpty()) isolation = RefusalOf([&] { ParseBeam(fields.Beam, kBeamKeyName); });
  ShowRefusal(ErrorIsolation, isolation);
  ShowRefusal(ErrorMirror, RefusalOf([&] { ParseSwitch(fields.Mirror, kMirrorKeyName); }));
}

// The classic program knows neither a power of its own, nor bands, a line
// interval or a mirrored board: those fields wait for a profile.
void TMethodGroup::UpdateStates() {
  // Index 0 is the classic program; any higher index is a profile.
  const bool profile = ComboController->currentIndex() > 0;
  for (QWidget* field :
       {static_cast<QWidget*>(ComboOrder), static_cast<QWidget*>(EditLineInterval), static_cast<QWidget*>(CheckMirror)})
    field->setEnabled(profile);
  // The power can be edited only under a profile for which a power share can be computed from the
  // shown fields.
  SpinPower->setEnabled(profile && PowerShareOf(Shown()).has_value());
}

// The power in percent of the profile's full power, and the S it is; a
// power the user has not changed follows the controller chosen.
void TMethodGroup::ShowPower() {
  // The share is computed from the file's fields with the user's changes and the window's laser-on
  // command.
  const std::optional<TPowerShare> share = PowerShareOf(Shown());
  if (!share) {
    // No share: under index 0 the power is the laser-on command's; under a profile, the file names
    // no maximum power.
    LabelPower->setText(ComboController->currentIndex() == 0
                            ? QStringLiteral("klassisch: die Leistung des Laser-ein Kommandos")
                            : QStringLiteral("ohne Maximalleistung: S wie in Parameter.ini"));
    return;
  }
  if (!powerChanged_) {
    // The blocker keeps this setValue from setting powerChanged_ and re-entering ShowPower. It
    // unblocks at the end of the scope.
    const QSignalBlocker quiet(SpinPower);
    SpinPower->setValue(share->Percent);
  }
  LabelPower->setText(
      QStringLiteral("= S%1 von S%2 (volle Leistung)").arg(QString::fromStdString(share->Power)).arg(share->MaxPower));
}

TParameterFields TMethodGroup::Shown() const {
  // Starting from read_ keeps the file's text for every untouched field. laserOn_ is put in before
  // ApplyTo so the changes are laid over it.
  TParameterFields fields = read_;
  fields.LaserOn = laserOn_;
  ApplyTo(fields);
  return fields;
}

void TMethodGroup::ApplyTo(TParameterFields& fields) const {
  // The combo index is used directly as a profile index, because the combo was filled from
  // kControllerProfiles in order.
  if (controllerChanged_)
    fields.Controller = kControllerProfiles[static_cast<std::size_t>(ComboController->currentIndex())].Word;
  // The spin box's percent is written as text followed by " %".
  if (powerChanged_) fields.LaserPower = PercentText(SpinPower->value()) + " %";
  // "Baender" is written in ASCII, matching the order texts kept readable in a file of any
  // encoding.
  if (orderChanged_) fields.Order = ComboOrder->currentIndex() == kOrderRows ? "Zeilen" : "Baender";
  if (intervalChanged_) fields.LineInterval = Bytes(EditLineInterval->text());
  if (ringsChanged_) fields.Isolation = std::to_string(SpinRings->value());
  if (beamChanged_) fields.Beam = Bytes(EditBeam->text());
  if (mirrorChanged_) fields.Mirror = CheckMirror->isChecked() ? "ja" : "nein";
}

std::optional<std::int32_t> TMethodGroup::DpiWithoutResolution() const {
  // 0 is the special "72 (Vorgabe)" entry and means no resolution was chosen.
  if (SpinDpi->value() == 0) return std::nullopt;
  return SpinDpi->value();
}

void TMethodGroup::ShowResolutionNotice(const QString& text) { ShowRefusal(LabelResolution, text); }

void TMethodGroup::SetLaserOnCommand(const std::string& command) {
  // The enabled state and the power line are redone because the share can depend on the laser-on
  // command.
  laserOn_ = command;
  UpdateStates();
  ShowPower();
}
