#include "tools/record_checks.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <regex>
#include <string_view>

namespace {

// The longest texts the tool writes, with room to spare: nothing longer is matched
// against a pattern at all.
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

// A signed decimal as "%d" writes a 32-bit value: no sign but '-', no leading zero.
bool IsInt32Decimal(std::string_view text) {
  static const std::regex form("0|-?[1-9][0-9]{0,9}");
  if (text.size() > 11 || !std::regex_match(text.begin(), text.end(), form)) return false;
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value >= INT32_MIN && value <= INT32_MAX;
}

bool IsProcessorSerial(const std::string& text) {
  static const std::regex form("(-?[0-9]+)-(-?[0-9]+)-(-?[0-9]+)");
  std::smatch parts;
  if (text.size() > 35 || !std::regex_match(text, parts, form)) return false;
  for (std::size_t i = 1; i <= 3; ++i) {
    if (!IsInt32Decimal(std::string_view(&*parts[i].first, static_cast<std::size_t>(parts[i].length())))) {
      return false;
    }
  }
  return true;
}

bool IsAdapterAddress(const std::string& text) {
  static const std::regex form("[0-9A-F]{2}(-[0-9A-F]{2}){5}");
  return text.size() == 17 && std::regex_match(text, form);
}

// "%1.2f %s" of a 32-bit byte count with the unit its size chose.
bool IsByteCount(const std::string& number, const std::string& unit) {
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

bool IsMemoryLine(const std::string& text) {
  static const std::regex form(
      "([0-9]{1,4}\\.[0-9]{2}) (byte|bytes|kilobytes|megabytes|gigabytes) Total Physical Memory, "
      "([0-9]{1,4}\\.[0-9]{2}) (byte|bytes|kilobytes|megabytes|gigabytes) Avail\\. Physical Memory");
  std::smatch parts;
  return text.size() <= kLongestLine && std::regex_match(text, parts, form) && IsByteCount(parts[1], parts[2]) &&
         IsByteCount(parts[3], parts[4]);
}

// "%s, v%d.%d.%d%s%s": the platform, the version and a service-pack text of at most
// 127 characters (on Linux the system's name).
bool IsOsLine(const std::string& text) {
  static const std::regex form("(Windows 95/98|Windows NT/2000|Linux), v(-?[0-9]+)\\.(-?[0-9]+)\\.(-?[0-9]+)( (.+))?");
  std::smatch parts;
  if (text.size() > kLongestLine + 127 || !std::regex_match(text, parts, form)) return false;
  for (std::size_t i = 2; i <= 4; ++i) {
    if (!IsInt32Decimal(std::string_view(&*parts[i].first, static_cast<std::size_t>(parts[i].length())))) {
      return false;
    }
  }
  return CString::FromUtf8(parts[6].str()).GetLength() <= 127;
}

bool IsProcessorLine(const std::string& text) {
  static const std::regex form(
      "(Original OEM|OverDrive|Dual|unknown) Processor, (386|486|Pentium|P6|unknown) Family, "
      "Model ([0-9]|1[0-5]), Stepping ([0-9]|1[0-5])");
  return text.size() <= kLongestLine && std::regex_match(text, form);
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
    } else {
      checks.Text("system description line 1", lines[0], IsMemoryLine, "the memory line");
      checks.Text("system description line 2", lines[1], IsOsLine, "an operating-system line");
      checks.Text("system description line 3", lines[2], IsProcessorLine, "the processor line");
      if (tag.m_strProcessor != lines[2]) {
        checks.Doubt("processor description", "not the same as system description line 3");
      }
    }
    if (lines.size() != 3) {
      checks.Text("processor description", tag.m_strProcessor, IsProcessorLine, "the processor line");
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
