#pragma once

class QCoreApplication;

// Qt's own texts in the desktop's language.
//
// The standard parts Qt draws itself (the file dialog's buttons and labels, a
// message box's standard buttons) come with English texts that Qt translates
// through its own catalogues, which Debian ships in qt6-translations-l10n. Loading
// the catalogue of the system locale makes those parts follow the desktop, as
// Windows' common dialogs do. The application's own texts are not translated:
// nothing of the tool goes through Qt's translation lookup.

/// Installs Qt's catalogue (qtbase) for the system locale into app, from Qt's
/// translations folder. Does nothing when there is none for that locale, as under
/// the C locale or without the package.
void LoadQtTranslations(QCoreApplication& app);
