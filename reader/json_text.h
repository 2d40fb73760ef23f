#pragma once

// JSON escapes for UTF-16 text, written unit by unit.

#include <string>
#include <string_view>

enum class JsonEscape {
  /// The inside of a JSON string literal: '"' and '\' escaped, \b \f \n \r \t by
  /// their short forms, the other controls below U+0020, DEL, the C1 controls
  /// (U+0080..U+009F), the bidirectional controls (U+202A..U+202E, U+2066..U+2069)
  /// and the line and paragraph separators (U+2028, U+2029) as \uXXXX, so that no
  /// line splits, no text shows in another order and no terminal obeys the text.
  string,
  /// A line on standard error or a path in a message: every control below U+0020,
  /// DEL, the C1 and the bidirectional controls as \uXXXX (\u000a for a line end,
  /// too), so that nothing steers the terminal, and, where a file name may hold one
  /// (POSIX), a backslash as \\, so that no name reads like an escape; quotes, the
  /// separators and Windows' folder separator stay as they are.
  terminal,
  /// A cell of a table or a spreadsheet, written without quotes: the controls of the
  /// string form, the separators and, where a file name may hold one (POSIX), a
  /// backslash escaped as the terminal form escapes them; quotes stay as they are.
  cell,
};

/// Appends units to out as UTF-8 escaped as mode says. Valid surrogate pairs become
/// the UTF-8 of their character; a lone surrogate becomes \uXXXX, so that no code
/// unit is lost. Escapes use lower-case hexadecimal digits.
void AppendJsonEscaped(std::string& out, std::u16string_view units, JsonEscape mode);

/// A line for standard error from bytes: DecodeFileName of them (each byte outside
/// UTF-8 as \udcXX) escaped for the terminal, as AppendJsonEscaped's terminal mode.
std::string TerminalText(std::string_view bytes);
