#include "ui/qt/icon_image_qt.h"

#include <QPixmap>

QIcon IconImage::ToIcon() const {
  QIcon icon;
  if (!big.isNull()) icon.addPixmap(QPixmap::fromImage(big));
  if (!small.isNull()) icon.addPixmap(QPixmap::fromImage(small));
  return icon;
}
