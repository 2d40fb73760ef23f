#include "ui/ui_hooks.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

#include "ui/cwnd.h"
#include "ui/file_filter.h"
#include "ui/qt_text.h"

namespace {

MessageBoxPresenter g_messageBox;
FileDialogPresenter g_fileDialog;
FolderOpener g_folderOpener;
SocketStartup g_socketStartup;

template <typename F>
F Replace(F& slot, F value) {
  F previous = std::move(slot);
  slot = std::move(value);
  return previous;
}

int QtMessageBox(const MessageBoxRequest& request) {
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

FileDialogAnswer QtFileDialog(const FileDialogRequest& request) {
  KeepNoDialogState();
  QWidget* owner = request.owner ? request.owner->GetSafeHwnd() : nullptr;
  QFileDialog dialog(owner, request.save ? QStringLiteral("Save As") : QStringLiteral("Open"));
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
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return {true, FromQString(QDir::toNativeSeparators(chosen.first()))};
}

}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) { return Replace(g_messageBox, std::move(presenter)); }
FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter) { return Replace(g_fileDialog, std::move(presenter)); }
FolderOpener SetFolderOpener(FolderOpener opener) { return Replace(g_folderOpener, std::move(opener)); }
SocketStartup SetSocketStartup(SocketStartup startup) { return Replace(g_socketStartup, std::move(startup)); }

int PresentMessageBox(const MessageBoxRequest& request) {
  return g_messageBox ? g_messageBox(request) : QtMessageBox(request);
}

FileDialogAnswer PresentFileDialog(const FileDialogRequest& request) {
  return g_fileDialog ? g_fileDialog(request) : QtFileDialog(request);
}

bool OpenInFileManager(const CString& path) {
  if (g_folderOpener) return g_folderOpener(path);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path)));
}

// Sockets need no start-up on this system.
bool StartSockets() { return g_socketStartup ? g_socketStartup() : true; }

CString SystemInitialFolder(const char16_t* folder) {
  return LocalInitialFolder(folder ? CString(folder) : CString(), FromQString(QDir::homePath()));
}
