#include "ui/qt/translations_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void LoadQtTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  // QLocale() is the system locale (LC_ALL, LC_MESSAGES, LANG and LANGUAGE); the
  // lookup tries each of its languages, "de_DE" then "de", and so on.
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}
