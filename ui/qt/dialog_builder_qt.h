#pragma once

#include <functional>

#include "ui/qt/dialog_template_qt.h"

class CWnd;
class DialogWidget;
class QWidget;

/// Builds the widget of a dialog template: the window with its caption, font, frame
/// and place (centred in the owner or the screen when the template asks for it or
/// gives 0,0), and its controls, with sizes from the font's dialog base units, in
/// the template's tab and stacking order. Buttons send their command to window; end
/// is the dialog's EndDialog. owner may be null. The caller owns the widget.
DialogWidget* BuildDialogWidget(const DialogTemplate& tpl, CWnd* window, std::function<void(int)> end, QWidget* owner);
