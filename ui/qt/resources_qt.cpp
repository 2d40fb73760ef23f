#include "ui/qt/resources_qt.h"

#include <QFile>
#include <QImageReader>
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

namespace {

// Reads one icon image, a PNG. The resource names carry no suffix; left to find the
// format itself, Qt would load every image format plugin, and the libraries behind
// them, to ask each whether it reads the file, before it tries its built-in PNG
// decoder: that costs more at start-up than decoding both images.
QImage ReadIconImage(const QString& name) {
  QImageReader reader(name, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

}  // namespace

std::unique_ptr<IconImage> LoadIconResource(UINT id) {
  auto icon = std::make_unique<IconImage>();
  icon->big = ReadIconImage(QStringLiteral(":/resources/icon/%1/32").arg(id));
  icon->small = ReadIconImage(QStringLiteral(":/resources/icon/%1/16").arg(id));
  if (icon->big.isNull() && icon->small.isNull()) return nullptr;
  return icon;
}
