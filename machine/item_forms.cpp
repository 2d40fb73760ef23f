#include "machine/item_forms.h"

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "classlib/cstring.h"

namespace {

// The longest texts the tool writes, with room to spare: nothing longer is read
// against a form at all.
constexpr std::size_t kLongestLine = 200;

// Reads a text left to right against one of the forms below, a piece at a time; a
// piece that does not match leaves the cursor where it was.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : m_rest(text) {}

  bool AtEnd() const { return m_rest.empty(); }
  std::string_view Rest() const { return m_rest; }

  bool Literal(std::string_view piece) {
    if (!m_rest.starts_with(piece)) return false;
    m_rest.remove_prefix(piece.size());
    return true;
  }

  /// The first of choices the text goes on with (list a longer choice before its
  /// prefix, as "bytes" before "byte").
  bool OneOf(std::initializer_list<std::string_view> choices) {
    for (const std::string_view choice : choices) {
      if (Literal(choice)) return true;
    }
    return false;
  }

  /// One to max decimal digits (as many as there are, up to max).
  std::optional<std::string_view> Digits(std::size_t max) {
    std::size_t n = 0;
    while (n < m_rest.size() && n < max && m_rest[n] >= '0' && m_rest[n] <= '9') ++n;
    if (n == 0) return std::nullopt;
    return Take(n);
  }

  /// An optional '-', then one or more digits.
  std::optional<std::string_view> Signed() {
    const std::size_t sign = m_rest.starts_with('-') ? 1 : 0;
    std::size_t n = sign;
    while (n < m_rest.size() && m_rest[n] >= '0' && m_rest[n] <= '9') ++n;
    if (n == sign) return std::nullopt;
    return Take(n);
  }

  /// 0 to 15 as "%d" writes it: "1" followed by 0 to 5 is one number, else one digit.
  bool UpToFifteen() {
    if (m_rest.size() >= 2 && m_rest[0] == '1' && m_rest[1] >= '0' && m_rest[1] <= '5') return Take(2), true;
    return Digits(1).has_value();
  }

 private:
  std::string_view Take(std::size_t n) {
    const std::string_view taken = m_rest.substr(0, n);
    m_rest.remove_prefix(n);
    return taken;
  }

  std::string_view m_rest;
};

// A signed decimal as "%d" writes a 32-bit value: no sign but '-', no leading zero.
bool IsInt32Decimal(std::string_view text) {
  if (text == "0") return true;
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (text.size() > 11 || digits.empty() || digits.size() > 10 || digits[0] < '1' || digits[0] > '9') return false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value >= INT32_MIN && value <= INT32_MAX;
}

// "%1.2f %s" of a 32-bit byte count with the unit its size chose.
bool IsByteCount(std::string_view number, std::string_view unit) {
  // The number is "D.DD" with one to four digits before the point (the line's form
  // says so), counted here in hundredths.
  long hundredths = 0;
  for (const char c : number) {
    if (c != '.') hundredths = hundredths * 10 + (c - '0');
  }
  if (unit == "byte") return number == "1.00";
  if (unit == "bytes") return hundredths < 100000 && number.ends_with(".00") && number != "1.00";
  if (unit == "gigabytes") return hundredths >= 100 && hundredths <= 430;
  return hundredths >= 100 && hundredths <= 100000;
}

// One size of the memory line: "D.DD UNIT", D one to four digits; gives the number
// and the unit.
bool ReadSize(Cursor& at, std::string_view& number, std::string_view& unit) {
  const std::string_view from = at.Rest();
  const auto whole = at.Digits(4);
  if (!whole || !at.Literal(".")) return false;
  const auto hundredths = at.Digits(2);
  if (!hundredths || hundredths->size() != 2) return false;
  number = from.substr(0, whole->size() + 3);
  if (!at.Literal(" ")) return false;
  const std::string_view units = at.Rest();
  if (!at.OneOf({"bytes", "byte", "kilobytes", "megabytes", "gigabytes"})) return false;
  unit = units.substr(0, units.size() - at.Rest().size());
  return true;
}

}  // namespace

bool IsProcessorSerial(const std::string& text) {
  if (text.size() > 35) return false;
  Cursor at(text);
  for (int part = 0; part < 3; ++part) {
    if (part > 0 && !at.Literal("-")) return false;
    const auto number = at.Signed();
    if (!number || !IsInt32Decimal(*number)) return false;
  }
  return at.AtEnd();
}

bool IsAdapterAddress(const std::string& text) {
  if (text.size() != 17) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool ok = i % 3 == 2 ? c == '-' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (!ok) return false;
  }
  return true;
}

bool IsVolumeSerial(const std::string& text) { return text != "0" && IsInt32Decimal(text); }

bool IsMemoryLine(const std::string& text) {
  if (text.size() > kLongestLine) return false;
  Cursor at(text);
  std::string_view total, totalUnit, avail, availUnit;
  return ReadSize(at, total, totalUnit) && at.Literal(" Total Physical Memory, ") && ReadSize(at, avail, availUnit) &&
         at.Literal(" Avail. Physical Memory") && at.AtEnd() && IsByteCount(total, totalUnit) &&
         IsByteCount(avail, availUnit);
}

bool IsOsLine(const std::string& text) {
  if (text.size() > kLongestLine + 127) return false;
  Cursor at(text);
  if (!at.OneOf({"Windows 95/98", "Windows NT/2000", "Linux"}) || !at.Literal(", v")) return false;
  for (int part = 0; part < 3; ++part) {
    if (part > 0 && !at.Literal(".")) return false;
    const auto number = at.Signed();
    if (!number || !IsInt32Decimal(*number)) return false;
  }
  if (at.AtEnd()) return true;
  if (!at.Literal(" ") || at.AtEnd()) return false;
  return CString::FromUtf8(std::string(at.Rest())).GetLength() <= 127;
}

bool IsProcessorLine(const std::string& text) {
  if (text.size() > kLongestLine) return false;
  Cursor at(text);
  return at.OneOf({"Original OEM", "OverDrive", "Dual", "unknown"}) && at.Literal(" Processor, ") &&
         at.OneOf({"386", "486", "Pentium", "P6", "unknown"}) && at.Literal(" Family, Model ") && at.UpToFifteen() &&
         at.Literal(", Stepping ") && at.UpToFifteen() && at.AtEnd();
}
