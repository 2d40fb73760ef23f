#include "reader/record_output.h"

#include "reader/json_text.h"

#include <algorithm>
#include <ostream>
#include <string_view>

namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string QuoteText(const CString& text) {
  std::string out = "\"";
  AppendJsonEscaped(out, text.str(), JsonEscape::string);
  out += '"';
  return out;
}

void WriteQuoted(std::ostream& out, const CString& value) {
  const std::u16string_view units = value.str();
  // Each unit is escaped on its own, so the escaped pieces join to the escaped whole.
  // A piece never ends between the two halves of a surrogate pair, which would turn a
  // valid pair into two lone surrogates.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string piece = "\"";
  for (std::size_t from = 0; from < units.size();) {
    std::size_t n = std::min(kPiece, units.size() - from);
    if (from + n < units.size() && IsHigh(units[from + n - 1]) && IsLow(units[from + n])) --n;
    AppendJsonEscaped(piece, units.substr(from, n), JsonEscape::string);
    from += n;
    if (from < units.size()) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      piece.clear();
    }
  }
  piece += '"';
  out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}
