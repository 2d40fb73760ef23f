#pragma once

class QPaintEvent;

/// What painting asks of a window's widget: Qt lets a widget be painted only while
/// it handles its paint event, so the widget hands that event out while it lasts and
/// keeps Qt's own painting for the window's default handling.
class PaintTarget {
 public:
  /// The event of the paint in progress, or null.
  virtual QPaintEvent* CurrentPaint() const = 0;
  /// Qt's own painting of the widget for the paint in progress; nothing outside one.
  virtual void DefaultPaint() = 0;

 protected:
  ~PaintTarget() = default;
};
