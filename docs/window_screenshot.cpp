// Makes the README's picture of the window: starts the window on the
// offscreen platform in a folder holding "Parameter.ini" and
// "PCB-Demo.bmp", chooses grbl at 80 % in "Maschine und Verfahren" (the
// README's first way), presses "BMP Laden" and saves QWidget::grab of the
// window.
//
//   leiterbahn-screenshot docs/window.png           # a board drawn here
//   leiterbahn-screenshot docs/window.png demo      # the files in demo/
//   leiterbahn-screenshot docs/window.png demo docs/preview.png   # and "Vorschau"
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>

#include "Unit1.h"
#include "picture/bmp_writer.h"
#include "pcb_drawing.h"

namespace {

// Errors are printed; there is no one to click a message box.
class TPrintedDialogs : public TDialogs {
 public:
  int ErrorCount = 0;
  void ShowError(QWidget*, const QString& message) override {
    ++ErrorCount;
    std::fprintf(stderr, "%s\n", qPrintable(ErrorDisplayText(message)));
  }
  void ShowInformation(QWidget*, const QString&) override {}
  std::optional<QString> ChooseFile(QWidget*, const TOpenDialogSetup&) override { return std::nullopt; }
};

// A made-up board of 100 x 60 mm at 150 dpi, and machine values for a diode laser.
void WriteBoardFolder(const QString& folder) {
  const std::int32_t dpi = 150;
  const leiterbahn::TBitmap24 board = leiterbahn::demo::DrawPcbBoard(591, 354, dpi, 1);
  leiterbahn::SaveBitmap24(QDir(folder).filePath("PCB-Demo.bmp").toStdString(), board, 5906);  // 150 dpi
  std::ofstream ini(QDir(folder).filePath("Parameter.ini").toStdString(), std::ios::binary);
  ini << "Lasergeschwindigkeit: 20\r\n"
         "Eilganggeschwindigkeit: 80\r\n"
         "Z-Geschwindigkeit: 5\r\n"
         "RGB-Summenfilter: 128\r\n"
         "Laser-ein Kommando: M3 S255\r\n"
         "Laser-aus Kommando: M5\r\n"
         "X-Offset: 10\r\n"
         "Y-Offset: 10\r\n"
         "Z-Offset: 5\r\n"
         "Max Acceleration: M201 X500 Y500\r\n"
         "Default Acceleration: M204 S500\r\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: leiterbahn-screenshot OUTPUT.png [FOLDER [PREVIEW.png]]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
  const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();

  QTemporaryDir drawn;
  QString folder = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : drawn.path();
  const QString previewOutput = argc == 4 ? QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath() : QString();
  if (argc == 2) WriteBoardFolder(folder);
  if (!QDir::setCurrent(folder)) {
    std::fprintf(stderr, "cannot enter %s\n", qPrintable(folder));
    return 1;
  }

  TPrintedDialogs dialogs;
  TForm1 form(dialogs);
  form.show();
  form.findChild<QComboBox*>(QStringLiteral("ComboController"))->setCurrentIndex(1);  // grbl
  form.findChild<QDoubleSpinBox*>(QStringLiteral("SpinPower"))->setValue(80);
  form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  QApplication::processEvents();
  if (dialogs.ErrorCount > 0) return 1;
  if (!form.grab().save(output)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
    return 1;
  }
  std::printf("%s\n", qPrintable(output));
  if (previewOutput.isEmpty()) return 0;
  form.findChild<QPushButton*>(QStringLiteral("ButtonPreview"))->click();
  QWidget* preview = form.findChild<QWidget*>(QStringLiteral("PreviewWindow"));
  QApplication::processEvents();
  if (dialogs.ErrorCount > 0 || preview == nullptr || !preview->grab().save(previewOutput)) return 1;
  std::printf("%s\n", qPrintable(previewOutput));
  return 0;
}
