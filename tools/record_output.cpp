#include "tools/record_output.h"

#include <algorithm>
#include <ostream>
#include <random>
#include <sstream>
#include <string_view>

namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// C1 controls (among them NEL, U+0085, and the terminal's CSI, U+009B) and the line
// and paragraph separators: raw, they would split a line for a line-splitting reader
// or steer a terminal.
bool IsLineBreaking(char16_t u) { return (u >= 0x80 && u <= 0x9F) || u == 0x2028 || u == 0x2029; }

std::size_t CountOccurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++count;
  return count;
}

}  // namespace

CString BytesAsText(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    // The length of the sequence b0 starts, and the range of its second byte, which
    // excludes overlong forms, surrogates and values beyond U+10FFFF.
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 < 0x80) {
      need = 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 3;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    char32_t v = need == 1 ? b0 : b0 & (0x7F >> need);
    std::size_t len = 1;
    while (len < need && i + len < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i + len]);
      if (b < (len == 1 ? lo : 0x80) || b > (len == 1 ? hi : 0xBF)) break;
      v = (v << 6) | (b & 0x3F);
      ++len;
    }
    if (need == 0 || len < need) {
      // Only this byte is kept aside; decoding goes on at the next one.
      out += static_cast<char16_t>(0xDC00 + b0);
      ++i;
      continue;
    }
    if (v < 0x10000) {
      out += static_cast<char16_t>(v);
    } else {
      out += static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
    }
    i += len;
  }
  return CString(std::move(out));
}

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
    } else if (IsHigh(u) || IsLow(u) || IsLineBreaking(u)) {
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
                     const std::vector<MissingItem>* missing) {
  // The compact form nlohmann's dump gives for the same document, keys in this order.
  auto quote = [&](const CString& text) { WriteQuoted(out, text, nonces); };
  out << "{\"file\":";
  if (file) {
    quote(BytesAsText(*file));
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
  WriteQuoted(out, BytesAsText(file));
  out << ",\"error\":";
  WriteQuoted(out, BytesAsText(reason));
  out << '}';
  return out.str();
}

void WriteRecordListing(std::ostream& out, const MachineTag& tag, const std::string* file, const NonceSource& nonces,
                        const std::vector<MissingItem>* missing) {
  auto line = [&](const char* label, const auto& value) { out << label << ": " << value << '\n'; };
  auto quoted = [&](const char* label, const CString& value) {
    out << label << ": ";
    WriteQuoted(out, value, nonces);
    out << '\n';
  };
  if (file) {
    quoted("file", BytesAsText(*file));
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
  if (missing) {
    for (const MissingItem& item : *missing) quoted(("missing " + item.item).c_str(), item.reason);
  }
}

std::string RecordListing(const MachineTag& tag, const std::string* file, const NonceSource& nonces) {
  std::ostringstream out;
  WriteRecordListing(out, tag, file, nonces);
  return out.str();
}
