#include "intake/sniff.h"

#include <cstddef>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// RFC 5322's field name: printable ASCII but the colon.
bool IsFieldNameChar(char c) { return c >= 33 && c <= 126 && c != ':'; }

constexpr std::string_view kMailerFields[] = {"from",     "date",        "subject", "message-id", "mime-version",
                                              "received", "return-path", "to",      "content-type"};

// Enough of a header to tell a message; a request's bytes fail on the first line.
constexpr std::size_t kSniffedHeaderBytes = 64 * 1024;

}  // namespace

bool LooksLikeZip(std::string_view bytes) {
  return bytes.starts_with(std::string_view("PK\x03\x04", 4)) || bytes.starts_with(std::string_view("PK\x05\x06", 4));
}

bool LooksLikeMailbox(std::string_view bytes) { return bytes.starts_with("From "); }

bool LooksLikeMessage(std::string_view bytes) {
  bytes = bytes.substr(0, kSniffedHeaderBytes);
  bool known = false;
  bool first = true;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) return known;  // the header's end
    if (line[0] == ' ' || line[0] == '\t') {
      if (first) return false;  // a continuation of nothing
    } else {
      std::size_t name = 0;
      while (name < line.size() && IsFieldNameChar(line[name])) ++name;
      // Some mailers write a space before the colon (obsolete syntax, RFC 5322 4.5).
      std::size_t colon = name;
      while (colon < line.size() && (line[colon] == ' ' || line[colon] == '\t')) ++colon;
      if (name == 0 || colon >= line.size() || line[colon] != ':') return false;
      for (std::string_view field : kMailerFields) known = known || EqualNoCase(line.substr(0, name), field);
    }
    first = false;
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return known;  // all header, or more header than sniffed
}

bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && EqualNoCase(name.substr(name.size() - suffix.size()), suffix);
}
