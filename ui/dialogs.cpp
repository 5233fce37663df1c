#include "dialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QTreeView>

#include "io/error_display.h"

// The core's rule on the message's UTF-8 bytes: a character beyond ASCII ends
// in a byte above 46 just as its code is above 46.
QString ErrorDisplayText(const QString& message) {
  return QString::fromStdString(leiterbahn::ErrorDisplayText(message.toStdString()));
}

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* owner, const QString& message) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, QString::fromLatin1(kProgramTitle),
                                           ErrorDisplayText(message), QMessageBox::Ok, owner);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

std::unique_ptr<QMessageBox> MakeInformationBox(QWidget* owner, const QString& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("Information"), text,
                                           QMessageBox::Ok, owner);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

namespace {

constexpr QSize kOpenDialogSize(820, 500);

// Qt's dialog opens narrower than its detail columns need, so that size and
// date are cut off (German headings are longer still). The columns beside
// the name take the width of their heading and contents, the name the rest,
// in a dialog wide enough for both, where the screen allows.
void FitOpenDialogColumns(QFileDialog& dialog) {
  const QRect screen = dialog.screen()->availableGeometry();
  dialog.resize(kOpenDialogSize.boundedTo(screen.size()));
  auto* details = dialog.findChild<QTreeView*>();
  if (details == nullptr) return;
  QHeaderView* header = details->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

}  // namespace

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* owner, const TOpenDialogSetup& setup) {
  auto dialog = std::make_unique<QFileDialog>(owner);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // Qt's own dialog, so that the filter's patterns behave the same on every
  // desktop; the combo box shows only the filter's description.
  dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  dialog->setDirectory(setup.InitialDir);
  dialog->setNameFilter(setup.Filter);
  FitOpenDialogColumns(*dialog);
  return dialog;
}

void TQtDialogs::ShowError(QWidget* owner, const QString& message) { MakeErrorBox(owner, message)->exec(); }

void TQtDialogs::ShowInformation(QWidget* owner, const QString& text) {
  MakeInformationBox(owner, text)->exec();
}

std::optional<QString> TQtDialogs::ChooseFile(QWidget* owner, const TOpenDialogSetup& setup) {
  std::unique_ptr<QFileDialog> dialog = MakeOpenDialog(owner, setup);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
  return dialog->selectedFiles().front();
}
