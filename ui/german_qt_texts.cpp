/*
 * Installs Qt's German base translation on the application. If loading or installing fails, the
 * translator is deleted and false is returned.
 */
#include "german_qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallGermanQtTexts(QCoreApplication& application) {
  auto* translator = new QTranslator(&application);  // lives as long as the application
  if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}
