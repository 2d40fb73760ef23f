#include "ui/qt/control_tags_qt.h"

QString ControlObjectName(const DialogControlTemplate& control, int index) {
  return control.id == -1 ? QStringLiteral("static_%1").arg(index) : QStringLiteral("control_%1").arg(control.id);
}
