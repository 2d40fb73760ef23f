#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/cstring.h"
#include "ui/wintypes.h"

/// One control of a dialog template. Geometry is in dialog units.
struct DialogControlTemplate {
  WORD windowClass = 0;  // predefined class ordinal: kButtonClass, kEditClass, kStaticClass
  LONG id = 0;           // -1 for controls that are never addressed
  CString text;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  DWORD helpId = 0;
};

/// A dialog template: the dialog's own properties and its controls in tab and
/// stacking order.
struct DialogTemplate {
  UINT id = 0;
  WORD language = 0;
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  CString caption;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  CString typeface;
  std::vector<DialogControlTemplate> controls;
};

/// A template text that does not follow the template language; the text names the line.
class DialogTemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Parses a dialog template text (UTF-8). One statement a line, '#' starts a comment:
///   DIALOG id language      RECT x y cx cy          CAPTION "text"
///   HELPID n                STYLE flags             EXSTYLE flags
///   FONT points weight italic charset "typeface"
///   CONTROL class id x y cx cy style exstyle helpid "text"
/// Numbers are decimal, -1, or 0x hexadecimal; flags are numbers or style names joined
/// by '|'; class is Button, Edit, Static or an ordinal. A quoted text takes \" and \\.
/// DIALOG comes first and once. Raises DialogTemplateError naming the line otherwise.
DialogTemplate ParseDialogTemplate(std::string_view text);
