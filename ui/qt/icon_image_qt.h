#pragma once

#include <QIcon>
#include <QImage>

/// An icon resource: the big image and, when there is one, the small image. HICON
/// points at one of these.
class IconImage {
 public:
  QImage big;
  QImage small;
  QIcon ToIcon() const;
};
