// TForm1: Leiterbahn's one window. It gathers values from its controls,
// calls the conversion core and shows the results: "BMP Laden" loads the
// picture named in Edit3, the three picture buttons transform the preview,
// and "G-Code speichern" writes the program for the preview and ends the
// program. Its dialogs go through a TDialogs, so tests can answer them.
//
//   TQtDialogs dialogs;
//   TForm1 form(dialogs);   // runs FormCreate: reads "Parameter.ini" from the working folder
//   form.show();
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <exception>
#include <optional>
#include <string>

#include "dialogs.h"
#include "method_group.h"
#include "program_preview.h"
#include "job/gcode_job.h"
#include "job/parameter_file.h"
#include "picture/picture_loader.h"
#include "picture_view.h"
#include "radio_group.h"

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(TDialogs& dialogs, QWidget* parent = nullptr);

  // The picture state of the last load, transforms of the preview included.
  const leiterbahn::TPictureState& PictureState() const { return picture_; }

  // Places the window on a screen whose available area (without panels) is
  // given; the constructor does it for the window's own screen.
  void PlaceOnScreen(const QRect& available);

 public slots:
  void FormCreate();
  void Button1Click();      // "BMP Laden"
  void Button2Click();      // "G-Code speichern"
  void Button3Click();      // "BMP-Datei wählen"
  void Button4Click();      // "Programm beenden"
  void Button5Click();      // "Invertiere BMP"
  void Button6Click();      // "Spiegele BMP"
  void Button7Click();      // "Drehe BMP"
  void RadioGroup1Click();  // "Maßeinheit-BMP" changed
  void Edit9Edited();       // the output name typed by the user
  void ReloadParameterFileClick();  // "Parameter.ini neu laden"
  void SaveParameterFileClick();    // "In Parameter.ini speichern"
  void ShowSettingsInTitle();
  void PreviewClick();              // "Vorschau"

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class TCommandScope;

  // Building the window.
  void CreateControls();
  void CreatePreviewArea();
  void CreatePictureDataFields();
  void CreateMachineFields();
  void CreateJobControls();
  void CreateMethodGroup();
  void SetTabOrder();
  QLabel* AddLabel(const char* name, int left, int top, const QString& text, const QFont& font);
  QLineEdit* AddEdit(const char* name, int left, int top, int width, bool readOnly = false);
  QPushButton* AddButton(const char* name, int left, int top, int width, int height, const QString& text);
  QCheckBox* AddCheckBox(const char* name, int left, int top, int width, const QString& text);

  // Start-up.
  static QString ParameterFilePath();
  void ReadMachineFields();
  QLineEdit* MachineField(const leiterbahn::TParameterKey& key) const;
  void SetStartValues();

  // Loading.
  void FollowPictureWithOutputName();
  void LoadPictureFromEdit3();
  void ApplyDpiWithoutResolution();
  void ShowReadPicture();
  void ShowLoadDisplays();
  void FlashPreview();
  void ShowTurnedSizes();

  // Generation.
  void RefuseRunWithoutParameterFile() const;
  void RefuseRunAfterFailedLoad() const;
  void RefuseOutputOverPicture() const;
  leiterbahn::TParameterFields GatherMachineValues() const;
  leiterbahn::TGCodeJob GatherJob(const leiterbahn::TParameterFields& values) const;
  void GenerateProgram();
  void EndRun();
  void ShowProgramPreview();

  // The preview and what surrounds every command.
  void ShowPreview();
  void ProcessPendingEvents();
  void SetProgressLines(std::int32_t lines);
  void UpdateCommandStates();
  void ShowError(const std::exception& error, const QString& fileName = {});
  template <typename Command>
  void Guarded(Command command, const QString& fileName = {});

  TDialogs& dialogs_;

  leiterbahn::TParameterFields machineValues_;  // as read at start-up
  leiterbahn::TPictureState picture_;  // LoadedBitmap, the preview and the scale of the last load
  bool BitmapLoaded = false;           // a load has been attempted
  bool Initializing = false;           // FormCreate is selecting the radio groups
  bool parametersRead_ = false;        // "Parameter.ini" was read whole
  bool startValuesSet_ = false;        // the start-up's defaults were set
  bool previewRunning_ = false;        // "Vorschau" is making its program
  std::atomic<bool> previewCancel_ = false;  // "Abbrechen" pressed
  bool loadCompleted_ = false;         // the last load ended without error
  QString lastLoadName_;               // the file the last load attempt read (Edit3 then)
  QString openDialogFileName_;         // the file chosen the last time in OpenDialog1
  // The picture a name typed into Edit9 is for; a null text: the next one loaded.
  std::optional<QString> outputChosenFor_;
  int commandDepth_ = 0;               // > 0 while a load or a run may handle pending events
  bool closeRequested_ = false;        // close once the running command has ended
  bool placedWithFrame_ = false;       // placed again at the first show, when the frame is known

  // Preview
  TPictureView* Image1 = nullptr;   // the preview, shrunk to fit 609 x 377
  TPictureView* Image2 = nullptr;   // the red corner mark over the preview's corner
  QFrame* Bevel1 = nullptr;         // frame around the preview
  QPushButton* Button5 = nullptr;   // "Invertiere BMP"
  QPushButton* Button6 = nullptr;   // "Spiegele BMP"
  QPushButton* Button7 = nullptr;   // "Drehe BMP"

  // Data of the loaded picture
  QLineEdit* Edit1 = nullptr;  // width, pixels
  QLineEdit* Edit2 = nullptr;  // height, pixels
  QLineEdit* Edit4 = nullptr;  // resolution, dpi
  QLineEdit* Edit5 = nullptr;  // width, mm
  QLineEdit* Edit6 = nullptr;  // height, mm
  QLineEdit* Edit7 = nullptr;  // line pitch Y, mm

  // Machine data from "Parameter.ini"
  QLineEdit* Edit10 = nullptr;  // laser speed, mm/s
  QLineEdit* Edit11 = nullptr;  // rapid speed, mm/s
  QLineEdit* Edit17 = nullptr;  // Z speed, mm/s
  QLineEdit* Edit8 = nullptr;   // RGB threshold
  QLineEdit* Edit19 = nullptr;  // maximum-acceleration command
  QLineEdit* Edit18 = nullptr;  // default-acceleration command
  QLineEdit* Edit12 = nullptr;  // tool-on command
  QLineEdit* Edit13 = nullptr;  // tool-off command
  QLineEdit* Edit15 = nullptr;  // X offset after homing, mm
  QLineEdit* Edit16 = nullptr;  // Y offset after homing, mm
  QLineEdit* Edit14 = nullptr;  // Z offset after homing

  // The job
  QLineEdit* Edit3 = nullptr;          // path of the BMP file
  QPushButton* Button3 = nullptr;      // "BMP-Datei wählen"
  QLineEdit* Edit9 = nullptr;          // path of the G-code file
  TRadioGroup* RadioGroup2 = nullptr;  // tool mode: Z feed or M3 / M5
  TRadioGroup* RadioGroup1 = nullptr;  // unit of the resolution: mm or cm
  QCheckBox* CheckBox1 = nullptr;      // outline
  QCheckBox* CheckBox2 = nullptr;      // 5 s pause after the outline
  QCheckBox* CheckBox3 = nullptr;      // homing before the start
  QPushButton* Button1 = nullptr;      // "BMP Laden"
  QPushButton* Button2 = nullptr;      // "G-Code speichern"
  QPushButton* Button4 = nullptr;      // "Programm beenden"
  QProgressBar* ProgressBar1 = nullptr;  // lines written in a run

  // Beside them: controller, power, order, line interval, isolation, mirror,
  // the resolution of a picture without one, and the parameter file's buttons.
  TMethodGroup* MethodGroup = nullptr;
  QPushButton* ButtonPreview = nullptr;  // "Vorschau"
  QPushButton* ButtonCancel = nullptr;   // "Abbrechen": ends the preview's run
  TPreviewWindow* PreviewWindow = nullptr;  // the back-plot and time of the last preview
};
