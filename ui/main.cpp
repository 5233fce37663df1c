// The program's start: the toolkit, the one window, the event loop until the
// window is closed.
#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "Unit1.h"
#include "dialogs.h"
#include "drawn_pictures.h"
#include "huge_page_memory.h"

int main(int argc, char* argv[]) {
  leiterbahn::InstallHugePageMemory();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(DrawProgramIcon())));
  TQtDialogs dialogs;
  TForm1 form(dialogs);
  form.show();
  return QApplication::exec();
}
