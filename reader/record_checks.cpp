#include "reader/record_checks.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <initializer_list>
#include <string_view>

namespace {

// The longest texts the tool writes, with room to spare: nothing longer is read
// against a form at all.
constexpr std::size_t kLongestLine = 200;

// What in a text cannot come from the machine's own answers.
std::optional<std::string> ForeignUnits(const CString& text) {
  const std::u16string_view units = text.str();
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (u >= 0xD800 && u <= 0xDFFF) return "holds a lone surrogate";
    if (u == 0xFFFD) return "holds a replacement character (U+FFFD)";
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) return "holds a control character";
  }
  return std::nullopt;
}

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

// Three signed numbers, each read as "%d" writes it, joined by hyphens.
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

// "%02X-%02X-%02X-%02X-%02X-%02X".
bool IsAdapterAddress(const std::string& text) {
  if (text.size() != 17) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool ok = i % 3 == 2 ? c == '-' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (!ok) return false;
  }
  return true;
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

bool IsMemoryLine(const std::string& text) {
  if (text.size() > kLongestLine) return false;
  Cursor at(text);
  std::string_view total, totalUnit, avail, availUnit;
  return ReadSize(at, total, totalUnit) && at.Literal(" Total Physical Memory, ") && ReadSize(at, avail, availUnit) &&
         at.Literal(" Avail. Physical Memory") && at.AtEnd() && IsByteCount(total, totalUnit) &&
         IsByteCount(avail, availUnit);
}

// "%s, v%d.%d.%d%s%s": the platform, the version and a service-pack text of at most
// 127 characters (on Linux the system's name).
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

class Checks {
 public:
  void Flag(const char* item, BOOL flag) {
    if (flag != 0 && flag != 1) Doubt(item, "a flag is 0 or 1, not " + std::to_string(flag));
  }

  // A text the tool fills from the machine, of the form test allows.
  template <typename Test>
  void Text(const std::string& item, const CString& text, Test&& test, const char* form) {
    if (const auto foreign = ForeignUnits(text)) {
      Doubt(item, *foreign);
    } else if (!test(text.ToUtf8())) {
      Doubt(item, std::string("not ") + form);
    }
  }

  // An item the flag says is absent: the tool leaves its text empty.
  void Absent(const char* item, const CString& text) {
    if (!text.IsEmpty()) Doubt(item, "its flag says absent, yet it holds a text");
  }

  void Doubt(const std::string& item, std::string reason) { m_found.push_back({item, std::move(reason)}); }

  std::vector<DoubtfulItem> m_found;
};

}  // namespace

std::vector<DoubtfulItem> CheckRecord(const MachineTag& tag) {
  Checks checks;
  // The tag word is not doubted: a loaded record keeps the value read, whatever it is.
  checks.Flag("processor serial number flag", tag.m_bCpuSerial);
  if (tag.m_bCpuSerial == 1) {
    checks.Text("processor serial number", tag.m_strCpuSerial, IsProcessorSerial,
                "three signed decimal numbers joined by hyphens");
  } else if (tag.m_bCpuSerial == 0) {
    checks.Absent("processor serial number", tag.m_strCpuSerial);
  }

  checks.Flag("system description flag", tag.m_bSystemInfo);
  const auto& lines = tag.m_astrSystemInfo.data();
  if (tag.m_bSystemInfo == 1) {
    if (lines.size() != 3) {
      checks.Doubt("system description lines", "the tool writes 3, not " + std::to_string(lines.size()));
      checks.Text("processor description", tag.m_strProcessor, IsProcessorLine, "the processor line");
    } else {
      checks.Text("system description line 1", lines[0], IsMemoryLine, "the memory line");
      checks.Text("system description line 2", lines[1], IsOsLine, "an operating-system line");
      checks.Text("system description line 3", lines[2], IsProcessorLine, "the processor line");
      if (tag.m_strProcessor != lines[2]) {
        checks.Doubt("processor description", "not the same as system description line 3");
      }
    }
  } else if (tag.m_bSystemInfo == 0) {
    checks.Absent("processor description", tag.m_strProcessor);
    if (!lines.empty()) checks.Doubt("system description lines", "its flag says absent, yet it holds lines");
  }

  checks.Flag("adapter address flag", tag.m_bMacAddress);
  if (tag.m_bMacAddress == 1) {
    checks.Text("adapter address", tag.m_strMacAddress, IsAdapterAddress,
                "six pairs of upper-case hexadecimal digits joined by hyphens");
  } else if (tag.m_bMacAddress == 0) {
    checks.Absent("adapter address", tag.m_strMacAddress);
  }

  checks.Flag("volume serial number flag", tag.m_bVolumeSerial);
  if (tag.m_bVolumeSerial == 1) {
    checks.Text(
        "volume serial number", tag.m_strVolumeSerial,
        [](const std::string& text) { return text != "0" && IsInt32Decimal(text); },
        "a nonzero signed decimal number of 32 bits");
  } else if (tag.m_bVolumeSerial == 0) {
    checks.Absent("volume serial number", tag.m_strVolumeSerial);
  }
  return std::move(checks.m_found);
}
