#pragma once

// JSON escapes for UTF-16 text, written unit by unit.

#include <string>
#include <string_view>

enum class JsonEscape {
  /// The inside of a JSON string literal: '"' and '\' escaped, \b \f \n \r \t by
  /// their short forms, the other controls below U+0020, the C1 controls
  /// (U+0080..U+009F) and the line and paragraph separators (U+2028, U+2029) as
  /// \uXXXX, so that no line splits and no terminal obeys the text. DEL stays as it is.
  string,
  /// A line on standard error: every control below U+0020, DEL and the C1 controls
  /// as \uXXXX (\u000a for a line end, too), so that nothing steers the terminal;
  /// quotes, backslashes and the separators stay as they are.
  terminal,
};

/// Appends units to out as UTF-8 escaped as mode says. Valid surrogate pairs become
/// the UTF-8 of their character; a lone surrogate becomes \uXXXX, so that no code
/// unit is lost. Escapes use lower-case hexadecimal digits.
void AppendJsonEscaped(std::string& out, std::u16string_view units, JsonEscape mode);
