// Qt: the application object's message loop and icons.
#include "ui/cwinapp.h"

#include <QApplication>

#include "ui/qt/icon_image_qt.h"
#include "ui/qt/resources_qt.h"

int CWinApp::Run() {
  QApplication::exec();
  return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT id) {
  auto found = m_icons.find(id);
  if (found != m_icons.end()) return found->second.get();
  std::shared_ptr<IconImage> icon = LoadIconResource(id);
  if (!icon) return nullptr;
  HICON handle = icon.get();
  m_icons.emplace(id, std::move(icon));
  return handle;
}
