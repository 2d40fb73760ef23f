#pragma once

// How a control built from a template is found again on its widget.

#include <QString>

#include "ui/qt/dialog_template_qt.h"

/// The property that carries a control's id on its widget.
inline constexpr const char* kControlIdProperty = "controlId";
/// A control's object name: "control_" and its id, or "static_" and its position in
/// the template for the controls with id -1.
QString ControlObjectName(const DialogControlTemplate& control, int index);
