// Qt: the desktop calls behind the contact points; what both sides share is
// desktop.cpp.
#include "ui/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <QCoreApplication>

#include "ui/cwnd.h"
#include "ui/qt/file_filter_qt.h"
#include "ui/qt/text_qt.h"

namespace {

// Qt's file dialog reads and, when it closes, writes its history of folders in the
// user's settings of Qt itself, and offers no way to stop it. The tool keeps nothing
// between runs, so this process's user settings are sent where no file can be made:
// the dialog starts from no history, and its writing fails without a trace. Nothing
// else in the tool uses settings.
void KeepNoDialogState() {
  static const bool once = [] {
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
      QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
    return true;
  }();
  static_cast<void>(once);
}

/// Qt's file dialog reads a double quote in the typed name as the start of a list of
/// quoted names ("a" "b"), and so takes /tmp/x/q'u"o/r.qrx for o/r.qrx in the folder
/// shown. A save dialog here takes such a text as the one path it is, as Qt takes a
/// text without quotes: relative to the folder shown, "~/" for home, and the default
/// extension added to a file name without a dot.
class SaveAsTypedDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  /// The path accept took from the typed text itself; empty when Qt's choice stands.
  QString typedPath;

 protected:
  void accept() override {
    const QLineEdit* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text() : QString();
    if (acceptMode() != AcceptSave || !typed.contains(u'"')) {
      QFileDialog::accept();
      return;
    }
    const QDir folder = directory();
    QString path = folder.absoluteFilePath(typed);
    if (!QFileInfo::exists(path) && (typed == u"~" || typed.startsWith(QStringLiteral("~/")))) {
      path = QDir::homePath() + typed.mid(1);
    }
    QFileInfo info(path);
    if (info.isDir()) {
      setDirectory(path);
      return;
    }
    if (!defaultSuffix().isEmpty() && !info.fileName().contains(u'.')) {
      path += u'.' + defaultSuffix();
      info.setFile(path);
    }
    if (info.isDir()) {
      setDirectory(path);
      return;
    }
    if (info.exists() && !testOption(DontConfirmOverwrite) &&
        QMessageBox::warning(this, windowTitle(),
                             QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
      return;
    }
    typedPath = path;
    QDialog::accept();
  }
};

}  // namespace

int SystemMessageBox(const MessageBoxRequest& request) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (request.icon) {
    case MessageBoxIcon::Information: icon = QMessageBox::Information; break;
    case MessageBoxIcon::Warning: icon = QMessageBox::Warning; break;
    case MessageBoxIcon::Critical: icon = QMessageBox::Critical; break;
    case MessageBoxIcon::Question: icon = QMessageBox::Question; break;
    case MessageBoxIcon::None: break;
  }
  QWidget* owner = request.owner ? request.owner->GetSafeHwnd() : nullptr;
  QMessageBox box(icon, ToQString(request.caption), ToQString(request.text), QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(request.applicationModal || !owner ? Qt::ApplicationModal : Qt::WindowModal);
  box.exec();
  return IDOK;
}

FileDialogAnswer SystemFileDialog(const FileDialogRequest& request) {
  KeepNoDialogState();
  QWidget* owner = request.owner ? request.owner->GetSafeHwnd() : nullptr;
  // The program gives the dialog no title, so Qt gives it its own for the mode, in
  // the desktop's language as Windows does ("Save As", "Speichern unter").
  SaveAsTypedDialog dialog(owner);
  // Qt's own dialog behaves the same on every desktop, where a desktop's dialog might not.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  // The descriptions carry their patterns already; Qt would show them a second time.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  QStringList filters;
  for (const FileFilter& filter : request.filters) filters << ToQString(QtNameFilter(filter));
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(request.selectedFilter));
  }
  if (!request.initialFolder.IsEmpty()) dialog.setDirectory(ToQString(request.initialFolder));
  if (!request.defaultExtension.IsEmpty()) dialog.setDefaultSuffix(ToQString(request.defaultExtension));
  if (!request.fileName.IsEmpty()) dialog.selectFile(ToQString(request.fileName));
  if (dialog.exec() != QDialog::Accepted) return {};
  if (!dialog.typedPath.isEmpty()) return {true, FromQString(QDir::toNativeSeparators(dialog.typedPath))};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return {true, FromQString(QDir::toNativeSeparators(chosen.first()))};
}

// xdg-open, as Qt's desktop services start it (the folder's encoded URL as the one
// argument, detached, so the dialog goes on at once), but with its output sent to the
// null device: where it finds no file manager it reports each program it tried, and
// those lines are its own, not the tool's. Without xdg-open Qt's services choose.
bool SystemOpenInFileManager(const CString& path) {
  const QUrl url = QUrl::fromLocalFile(ToQString(path));
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return QDesktopServices::openUrl(url);
  QProcess process;
  process.setProgram(opener);
  process.setArguments({QString::fromLatin1(url.toEncoded())});
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  return process.startDetached();
}

// Sockets need no start-up on this system.
bool SystemStartSockets() { return true; }

CString SystemInitialFolder(const char16_t* folder) {
  return LocalInitialFolder(folder ? CString(folder) : CString(), FromQString(QDir::homePath()));
}

CString MessageBoxFallbackCaption() { return FromQString(QCoreApplication::applicationName()); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }

int GetSystemMetrics(int index) { return index == SM_CXICON || index == SM_CYICON ? 32 : 0; }
