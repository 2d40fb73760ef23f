#pragma once

// The application's resources, compiled into the program by Qt's resource system.

#include <memory>
#include <optional>

#include "ui/qt/dialog_template_qt.h"
#include "ui/qt/icon_image_qt.h"
#include "ui/wintypes.h"

/// Resource names: the dialog template id n is ":/resources/dialog/n", the images of
/// icon id n are ":/resources/icon/n/32" and ":/resources/icon/n/16".
std::optional<DialogTemplate> LoadDialogResource(UINT id);
std::unique_ptr<IconImage> LoadIconResource(UINT id);
