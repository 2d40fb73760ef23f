#pragma once

// The Win32 side's handles: the system's own, declared as <windows.h> declares them,
// so that a handle passes between the two halves of the layer unchanged.

struct HWND__;
struct HDC__;
struct HICON__;

using HWND = HWND__*;
using HDC = HDC__*;
using HICON = HICON__*;
/// What a CPaintDC holds while a window paints (the system's paint record).
struct PaintDCState;
/// An icon the application object keeps: the system's icon loaded from the resources.
class IconImage;
