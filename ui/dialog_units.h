#pragma once

#include "ui/wintypes.h"

/// A dialog font's base units in pixels: horizontal is the average character width,
/// vertical the character height. One dialog unit is a quarter of the first and an
/// eighth of the second.
struct DialogBaseUnits {
  int cx;
  int cy;
};

/// Base units from the pixel width of the 52 letters A-Z a-z set in one line and the
/// font's character height. The average width is rounded to the nearest pixel.
constexpr DialogBaseUnits BaseUnitsFromFont(int alphabetWidth, int charHeight) {
  return {(alphabetWidth / 26 + 1) / 2, charHeight};
}

/// number * numerator / denominator with the result rounded half away from zero;
/// -1 when denominator is 0.
constexpr int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(number) * numerator;
  const long long half = (denominator < 0 ? -denominator : denominator) / 2;
  const bool negative = (product < 0) != (denominator < 0);
  const long long magnitude = (product < 0 ? -product : product) + half;
  const long long quotient = magnitude / (denominator < 0 ? -denominator : denominator);
  return static_cast<int>(negative ? -quotient : quotient);
}

/// Horizontal dialog units to pixels.
constexpr int DialogXToPixels(int units, const DialogBaseUnits& base) { return MulDiv(units, base.cx, 4); }
/// Vertical dialog units to pixels.
constexpr int DialogYToPixels(int units, const DialogBaseUnits& base) { return MulDiv(units, base.cy, 8); }
