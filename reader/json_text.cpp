#include "reader/json_text.h"

#include "classlib/cstring.h"
#include "classlib/file_name.h"
#include "classlib/file_system.h"

namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The escape JSON itself would use, where it has a short one.
const char* ShortEscape(char16_t u) {
  switch (u) {
    case u'"': return "\\\"";
    case u'\\': return "\\\\";
    case u'\b': return "\\b";
    case u'\f': return "\\f";
    case u'\n': return "\\n";
    case u'\r': return "\\r";
    case u'\t': return "\\t";
    default: return nullptr;
  }
}

// The bidirectional embeddings, overrides and isolates, with which a text can show
// its characters in another order than they are stored.
bool IsBidiControl(char16_t u) { return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069); }

bool EscapedIn(JsonEscape mode, char16_t u) {
  const bool control = u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || IsBidiControl(u);
  if (mode == JsonEscape::terminal) return control;
  // A string or a cell stays one line: a separator would end it for some viewers.
  return control || u == 0x2028 || u == 0x2029;
}

}  // namespace

void AppendJsonEscaped(std::string& out, std::u16string_view units, JsonEscape mode) {
  static constexpr char kHex[] = "0123456789abcdef";
  static const bool backslashSeparates = BackslashSeparatesFolders();
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (IsHigh(u) && i + 1 < units.size() && IsLow(units[i + 1])) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(units[i + 1]) - 0xDC00));
      ++i;
      continue;
    }
    if (mode == JsonEscape::string) {
      if (const char* escape = ShortEscape(u)) {
        out += escape;
        continue;
      }
    }
    if (mode != JsonEscape::string && u == u'\\' && !backslashSeparates) {
      // So that a name holding "\udcff" never reads like one holding the byte FF.
      out += "\\\\";
      continue;
    }
    if (IsHigh(u) || IsLow(u) || EscapedIn(mode, u)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
      continue;
    }
    AppendUtf8(out, u);
  }
}

std::string TerminalText(std::string_view bytes) {
  std::string out;
  AppendJsonEscaped(out, DecodeFileName(bytes).str(), JsonEscape::terminal);
  return out;
}
