// The window's dialogs behind one seam: the error display, the completion
// message and the file-open dialog. The window only talks to TDialogs; the
// program passes TQtDialogs, which shows the real Qt dialogs, and the tests
// pass their own TDialogs that answers at once and records what was shown.
//
//   TQtDialogs dialogs;
//   dialogs.ShowError(&form, "File not found");   // shows "File not found."
#pragma once

#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

// The caption of the window and the title of the application.
inline constexpr const char* kProgramTitle = "Leiterbahn";

// The text the error display shows for an error's message (the core's
// ErrorDisplayText): "File not found" reads "File not found.".
QString ErrorDisplayText(const QString& message);

// How the file-open dialog is set up: the folder it starts in and its one
// filter.
struct TOpenDialogSetup {
  QString InitialDir;
  QString Filter;  // "Description (patterns)"
};

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // Modal; returns when the user has closed it.
  virtual void ShowError(QWidget* owner, const QString& message) = 0;
  // Modal message of a written program, complete under its name: text is the
  // output name + " ausgegeben", and the machine time on a second line.
  virtual void ShowInformation(QWidget* owner, const QString& text) = 0;
  // The chosen file, or nothing when the user cancelled.
  virtual std::optional<QString> ChooseFile(QWidget* owner, const TOpenDialogSetup& setup) = 0;
};

class TQtDialogs : public TDialogs {
 public:
  void ShowError(QWidget* owner, const QString& message) override;
  void ShowInformation(QWidget* owner, const QString& text) override;
  std::optional<QString> ChooseFile(QWidget* owner, const TOpenDialogSetup& setup) override;
};

// The dialogs TQtDialogs shows, made but not shown, so that their set-up can
// be checked without anyone clicking them.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* owner, const QString& message);
std::unique_ptr<QMessageBox> MakeInformationBox(QWidget* owner, const QString& text);
std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* owner, const TOpenDialogSetup& setup);
