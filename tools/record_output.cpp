#include "tools/record_output.h"

#include <random>

namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::size_t CountOccurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++count;
  return count;
}

// Paths come from the command line as bytes; nlohmann would refuse invalid UTF-8, so
// they pass through the same widening as every other text.
nlohmann::ordered_json PathValue(Utf16JsonText& text, const std::string* file) {
  if (!file) return nullptr;
  return text(CString::FromUtf8(*file));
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

std::string RecordJson(const MachineTag& tag, const std::string* file, const NonceSource& nonces) {
  return DumpJson(
      [&](Utf16JsonText& text) {
        nlohmann::ordered_json lines = nlohmann::ordered_json::array();
        for (const CString& line : tag.m_astrSystemInfo.data()) lines.push_back(text(line));
        nlohmann::ordered_json doc;
        doc["file"] = PathValue(text, file);
        doc["tag_word"] = tag.m_nTagWord;
        doc["cpu_serial"] = {{"flag", tag.m_bCpuSerial}, {"text", text(tag.m_strCpuSerial)}};
        doc["system_info"] = {{"flag", tag.m_bSystemInfo}, {"processor", text(tag.m_strProcessor)}, {"lines", lines}};
        doc["mac_address"] = {{"flag", tag.m_bMacAddress}, {"text", text(tag.m_strMacAddress)}};
        doc["volume_serial"] = {{"flag", tag.m_bVolumeSerial}, {"text", text(tag.m_strVolumeSerial)}};
        doc["name"] = text(tag.m_strName);
        doc["company"] = text(tag.m_strCompany);
        return doc;
      },
      nonces);
}

std::string ErrorJson(const std::string& file, const std::string& reason) {
  return DumpJson([&](Utf16JsonText& text) {
    nlohmann::ordered_json doc;
    doc["file"] = PathValue(text, &file);
    doc["error"] = text(CString::FromUtf8(reason));
    return doc;
  });
}

std::string RecordListing(const MachineTag& tag, const std::string* file, const NonceSource& nonces) {
  auto quote = [&](const CString& value) { return QuoteText(value, nonces); };
  std::string out;
  auto line = [&](const char* label, const std::string& value) { out += std::string(label) + ": " + value + "\n"; };
  line("file", file ? quote(CString::FromUtf8(*file)) : "(this machine)");
  line("tag word", std::to_string(tag.m_nTagWord));
  line("processor serial number flag", std::to_string(tag.m_bCpuSerial));
  line("processor serial number", quote(tag.m_strCpuSerial));
  line("system description flag", std::to_string(tag.m_bSystemInfo));
  line("processor description", quote(tag.m_strProcessor));
  line("adapter address flag", std::to_string(tag.m_bMacAddress));
  line("adapter address", quote(tag.m_strMacAddress));
  line("volume serial number flag", std::to_string(tag.m_bVolumeSerial));
  line("volume serial number", quote(tag.m_strVolumeSerial));
  line("name", quote(tag.m_strName));
  line("company", quote(tag.m_strCompany));
  line("system description lines", std::to_string(tag.m_astrSystemInfo.GetSize()));
  for (int i = 0; i < tag.m_astrSystemInfo.GetSize(); ++i) {
    out += "system description line " + std::to_string(i + 1) + ": " + quote(tag.m_astrSystemInfo[i]) + "\n";
  }
  return out;
}
