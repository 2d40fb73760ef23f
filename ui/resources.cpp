#include "ui/resources.h"

#include <QFile>
#include <QString>

std::optional<DialogTemplate> LoadDialogResource(UINT id) {
  QFile file(QStringLiteral(":/resources/dialog/%1").arg(id));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = file.readAll();
  try {
    return ParseDialogTemplate(std::string_view(text.constData(), static_cast<size_t>(text.size())));
  } catch (const DialogTemplateError& e) {
    qWarning("dialog resource %u: %s", id, e.what());
    return std::nullopt;
  }
}

std::unique_ptr<IconImage> LoadIconResource(UINT id) {
  auto icon = std::make_unique<IconImage>();
  icon->big = QImage(QStringLiteral(":/resources/icon/%1/32").arg(id));
  icon->small = QImage(QStringLiteral(":/resources/icon/%1/16").arg(id));
  if (icon->big.isNull() && icon->small.isNull()) return nullptr;
  return icon;
}
