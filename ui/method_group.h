// TMethodGroup: the group "Maschine und Verfahren" beside the window's
// specified controls. It shows the machine's controller and the method of a
// run, which "Parameter.ini" sets with its later keys: "Steuerung",
// "Laserleistung" in percent of the profile's full power, "Reihenfolge",
// "Zeilenabstand", "Isolation" (rings, beam width, narrow gaps accepted),
// "Unterseite (X spiegeln)", and the resolution for a picture that names
// none. A value of the file that cannot be used is named beside its field.
// A value the user leaves as shown keeps its text from the file, so that the
// program is the one the converter writes from the same file.
//
//   TMethodGroup* group = new TMethodGroup(form);
//   group->Show(fields);            // "Steuerung: grbl" selects grbl
//   group->ApplyTo(values);         // values.Controller == "grbl" still, or what was chosen
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cstdint>
#include <optional>
#include <string>

#include "job/parameter_file.h"

class TMethodGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit TMethodGroup(QWidget* parent);

  void Show(const leiterbahn::TParameterFields& fields);
  // The group's values laid over `fields` (the file's values, with the
  // window's other fields).
  void ApplyTo(leiterbahn::TParameterFields& fields) const;
  bool AcceptNarrowGaps() const { return CheckNarrowGaps->isChecked(); }
  // The resolution for a picture without one; nothing: the 72 dpi of a load.
  std::optional<std::int32_t> DpiWithoutResolution() const;
  // The notice of a load without a resolution; an empty text hides it.
  void ShowResolutionNotice(const QString& text);
  // The laser-on command the power is taken from when the file sets none.
  void SetLaserOnCommand(const std::string& command);

  QPushButton* ReloadButton = nullptr;  // "Parameter.ini neu laden"
  QPushButton* SaveButton = nullptr;    // "In Parameter.ini speichern"

 signals:
  void Changed();  // a value the user changed

 private:
  void CreateControls();
  QLabel* AddErrorLabel(const char* name);
  void ShowValueErrors(const leiterbahn::TParameterFields& fields);
  void UpdateStates();
  void ShowPower();
  leiterbahn::TParameterFields Shown() const;  // the file's values with what the user changed

  QComboBox* ComboController = nullptr;   // "Steuerung"
  QDoubleSpinBox* SpinPower = nullptr;    // "Laserleistung", percent
  QLabel* LabelPower = nullptr;           // the S it gives and the profile's full power
  QComboBox* ComboOrder = nullptr;        // "Reihenfolge": Bänder, Zeilen
  QLineEdit* EditLineInterval = nullptr;  // "Zeilenabstand", mm; empty: the picture's pitch
  QSpinBox* SpinRings = nullptr;          // "Isolation": rings, 0 the raster
  QLineEdit* EditBeam = nullptr;          // beam width, mm
  QCheckBox* CheckNarrowGaps = nullptr;   // rings also where copper lies closer than the beam
  QCheckBox* CheckMirror = nullptr;       // "Unterseite (X spiegeln)"
  QSpinBox* SpinDpi = nullptr;            // dpi for a picture without a resolution; 0: none
  QLabel* LabelResolution = nullptr;      // the notice of a load without a resolution

  QLabel* ErrorController = nullptr;
  QLabel* ErrorPower = nullptr;
  QLabel* ErrorOrder = nullptr;
  QLabel* ErrorLineInterval = nullptr;
  QLabel* ErrorIsolation = nullptr;
  QLabel* ErrorMirror = nullptr;

  leiterbahn::TParameterFields read_;  // as last shown from the file
  std::string laserOn_;                // the window's laser-on command
  bool showing_ = false;               // Show() is setting the controls
  // What the user changed since Show(); the others keep the file's text.
  bool controllerChanged_ = false, powerChanged_ = false, orderChanged_ = false, intervalChanged_ = false,
       ringsChanged_ = false, beamChanged_ = false, mirrorChanged_ = false;
};
