// Qt's own texts in German: the buttons and labels of the file dialog and of
// the message boxes ("Öffnen", "Suchen in:", "Dateiname:", "Abbrechen"), so
// that they speak the language of the rest of the window whatever the
// user's locale. Call it once after the application object exists and before
// the window is created.
//
//   QApplication application(argc, argv);
//   InstallGermanQtTexts(application);   // false: Qt's texts stay English
#pragma once

class QCoreApplication;

// Loads Qt's German translation (qtbase_de.qm) from Qt's translations folder.
bool InstallGermanQtTexts(QCoreApplication& application);
