// The program's start: the toolkit, the one window, the event loop until the
// window is closed.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <cstdio>

#include "Unit1.h"
#include "dialogs.h"
#include "drawn_pictures.h"
#include "german_qt_texts.h"
#include "huge_page_memory.h"

int main(int argc, char* argv[]) {
  leiterbahn::InstallHugePageMemory();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(DrawProgramIcon())));
  // Before the window exists: Qt's dialogs speak German as the window does.
  if (!InstallGermanQtTexts(application))
    std::fputs("Qt-Übersetzung qtbase_de.qm nicht gefunden: Qt-Dialoge bleiben englisch.\n", stderr);
  TQtDialogs dialogs;
  TForm1 form(dialogs);
  form.show();
  return QApplication::exec();
}
