#pragma once

// The Qt side's handles: a window is its widget, a drawing surface a painter, an
// icon the images the application keeps.

class QWidget;
class QPainter;
class IconImage;

using HWND = QWidget*;
using HDC = QPainter*;
using HICON = const IconImage*;
/// What a CPaintDC holds while a window paints.
using PaintDCState = QPainter;
