// TScriptedDialogs: the window's dialogs answered by the test at once. It
// records what the error display and the completion message would show and
// answers the file-open dialog from a list of prepared answers.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "dialogs.h"

class TScriptedDialogs : public TDialogs {
 public:
  QStringList Errors;                       // the texts the error display showed
  QStringList Informations;                 // the texts of the completion messages
  QList<TOpenDialogSetup> OpenSetups;       // how each file-open dialog was set up
  QList<std::optional<QString>> Answers;    // the next file-open answers; nothing = cancel
  std::function<void()> DuringInformation;  // runs while the completion message is open

  void ShowError(QWidget*, const QString& message) override { Errors.append(ErrorDisplayText(message)); }

  void ShowInformation(QWidget*, const QString& text) override {
    Informations.append(text);
    if (DuringInformation) DuringInformation();
  }

  std::optional<QString> ChooseFile(QWidget*, const TOpenDialogSetup& setup) override {
    OpenSetups.append(setup);
    if (Answers.isEmpty()) return std::nullopt;
    return Answers.takeFirst();
  }
};
