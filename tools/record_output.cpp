#include "tools/record_output.h"

#include <algorithm>
#include <ostream>
#include <random>
#include <sstream>
#include <string_view>

namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::size_t CountOccurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++count;
  return count;
}

}  // namespace

std::string RandomNonce() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Seeded once: a random_device per record costs more than reading the record. The
  // nonce need not be secret, only unlikely in the input; DumpJson checks that too.
  static std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string nonce;
  for (int i = 0; i < 16; ++i) nonce += kAlphabet[pick(generator)];
  return nonce;
}

nlohmann::ordered_json Utf16JsonText::operator()(const CString& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::u16string& s = text.str();
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    if (IsHigh(u) && i + 1 < s.size() && IsLow(s[i + 1])) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(s[i + 1]) - 0xDC00));
      ++i;
    } else if (IsHigh(u) || IsLow(u)) {
      out += m_nonce;
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
      ++m_placeholders;
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string DumpJson(const std::function<nlohmann::ordered_json(Utf16JsonText&)>& build, const NonceSource& nonces) {
  for (;;) {
    Utf16JsonText text(nonces());
    if (text.Nonce().empty()) continue;
    const std::string dumped = build(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (CountOccurrences(dumped, text.Nonce()) != text.Placeholders()) continue;
    std::string out;
    out.reserve(dumped.size());
    std::size_t from = 0;
    for (auto pos = dumped.find(text.Nonce()); pos != std::string::npos; pos = dumped.find(text.Nonce(), from)) {
      out.append(dumped, from, pos - from);
      out += "\\u";
      out.append(dumped, pos + text.Nonce().size(), 4);
      from = pos + text.Nonce().size() + 4;
    }
    out.append(dumped, from);
    return out;
  }
}

std::string QuoteText(const CString& value, const NonceSource& nonces) {
  return DumpJson([&](Utf16JsonText& text) { return text(value); }, nonces);
}

void WriteQuoted(std::ostream& out, const CString& value, const NonceSource& nonces) {
  const std::u16string& units = value.str();
  // Short texts, the usual case, in one piece.
  constexpr std::size_t kPiece = 64 * 1024;
  if (units.size() <= kPiece) {
    out << QuoteText(value, nonces);
    return;
  }
  // JSON escapes each character on its own, so the quoted pieces, stripped of their
  // quotes, join to the quoted whole. A piece never ends between the two halves of a
  // surrogate pair, which would turn a valid pair into two lone surrogates.
  out << '"';
  for (std::size_t from = 0; from < units.size();) {
    std::size_t n = std::min(kPiece, units.size() - from);
    if (from + n < units.size() && IsHigh(units[from + n - 1]) && IsLow(units[from + n])) --n;
    const std::string quoted = QuoteText(CString(std::u16string_view(units).substr(from, n)), nonces);
    out.write(quoted.data() + 1, static_cast<std::streamsize>(quoted.size() - 2));
    from += n;
  }
  out << '"';
}

void WriteRecordJson(std::ostream& out, const MachineTag& tag, const std::string* file, const NonceSource& nonces,
                     const std::vector<MissingItem>* missing, const AdapterChoice* adapter) {
  // The compact form nlohmann's dump gives for the same document, keys in this order.
  auto quote = [&](const CString& text) { WriteQuoted(out, text, nonces); };
  out << "{\"file\":";
  if (file) {
    quote(CString::FromUtf8(*file));
  } else {
    out << "null";
  }
  out << ",\"tag_word\":" << tag.m_nTagWord;
  out << ",\"cpu_serial\":{\"flag\":" << tag.m_bCpuSerial << ",\"text\":";
  quote(tag.m_strCpuSerial);
  out << "},\"system_info\":{\"flag\":" << tag.m_bSystemInfo << ",\"processor\":";
  quote(tag.m_strProcessor);
  out << ",\"lines\":[";
  bool first = true;
  for (const CString& line : tag.m_astrSystemInfo.data()) {
    if (!first) out << ',';
    first = false;
    quote(line);
  }
  out << "]},\"mac_address\":{\"flag\":" << tag.m_bMacAddress << ",\"text\":";
  quote(tag.m_strMacAddress);
  out << "},\"volume_serial\":{\"flag\":" << tag.m_bVolumeSerial << ",\"text\":";
  quote(tag.m_strVolumeSerial);
  out << "},\"name\":";
  quote(tag.m_strName);
  out << ",\"company\":";
  quote(tag.m_strCompany);
  if (adapter) {
    out << ",\"adapter\":{\"name\":";
    if (adapter->chosen.empty()) {
      out << "null";
    } else {
      quote(CString::FromUtf8(adapter->chosen));
    }
    out << ",\"reason\":";
    quote(CString::FromUtf8(adapter->reason));
    out << ",\"passed_over\":[";
    for (size_t i = 0; i < adapter->passedOver.size(); ++i) {
      out << (i ? "," : "") << "{\"name\":";
      quote(CString::FromUtf8(adapter->passedOver[i].name));
      out << ",\"reason\":";
      quote(CString::FromUtf8(adapter->passedOver[i].reason));
      out << '}';
    }
    out << "]}";
  }
  if (missing) {
    out << ",\"missing\":[";
    for (size_t i = 0; i < missing->size(); ++i) {
      out << (i ? "," : "") << "{\"item\":";
      quote(CString::FromUtf8((*missing)[i].item));
      out << ",\"reason\":";
      quote((*missing)[i].reason);
      out << '}';
    }
    out << ']';
  }
  out << '}';
}

std::string RecordJson(const MachineTag& tag, const std::string* file, const NonceSource& nonces) {
  std::ostringstream out;
  WriteRecordJson(out, tag, file, nonces);
  return out.str();
}

std::string ErrorJson(const std::string& file, const std::string& reason) {
  // Built from quoted texts rather than as a document: a document's destructor
  // allocates, and this runs where memory may have run out.
  std::ostringstream out;
  out << "{\"file\":";
  WriteQuoted(out, CString::FromUtf8(file));
  out << ",\"error\":";
  WriteQuoted(out, CString::FromUtf8(reason));
  out << '}';
  return out.str();
}

void WriteRecordListing(std::ostream& out, const MachineTag& tag, const std::string* file, const NonceSource& nonces,
                        const std::vector<MissingItem>* missing, const AdapterChoice* adapter) {
  auto line = [&](const char* label, const auto& value) { out << label << ": " << value << '\n'; };
  auto quoted = [&](const char* label, const CString& value) {
    out << label << ": ";
    WriteQuoted(out, value, nonces);
    out << '\n';
  };
  if (file) {
    quoted("file", CString::FromUtf8(*file));
  } else {
    line("file", "(this machine)");
  }
  line("tag word", tag.m_nTagWord);
  line("processor serial number flag", tag.m_bCpuSerial);
  quoted("processor serial number", tag.m_strCpuSerial);
  line("system description flag", tag.m_bSystemInfo);
  quoted("processor description", tag.m_strProcessor);
  line("adapter address flag", tag.m_bMacAddress);
  quoted("adapter address", tag.m_strMacAddress);
  line("volume serial number flag", tag.m_bVolumeSerial);
  quoted("volume serial number", tag.m_strVolumeSerial);
  quoted("name", tag.m_strName);
  quoted("company", tag.m_strCompany);
  line("system description lines", tag.m_astrSystemInfo.GetSize());
  for (int i = 0; i < tag.m_astrSystemInfo.GetSize(); ++i) {
    out << "system description line " << i + 1 << ": ";
    WriteQuoted(out, tag.m_astrSystemInfo[i], nonces);
    out << '\n';
  }
  if (adapter) {
    if (adapter->chosen.empty()) {
      line("adapter", "(none)");
    } else {
      quoted("adapter", CString::FromUtf8(adapter->chosen + ", " + adapter->reason));
    }
    for (const auto& passed : adapter->passedOver) quoted("passed over", CString::FromUtf8(passed.name + ": " + passed.reason));
  }
  if (missing) {
    for (const MissingItem& item : *missing) quoted(("missing " + item.item).c_str(), item.reason);
  }
}

std::string RecordListing(const MachineTag& tag, const std::string* file, const NonceSource& nonces) {
  std::ostringstream out;
  WriteRecordListing(out, tag, file, nonces);
  return out.str();
}
