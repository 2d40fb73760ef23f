/*
 * Collects the passwords a PostgreSQL connection may use and masks them in messages. ForConnection
 * gathers PGPASSWORD, the password libpq parses from the spec, and, by hand, a URI's password and
 * each password=VALUE. Add keeps each secret both as given and percent-decoded, and Scrub replaces
 * every occurrence with eight asterisks.
 */
#include "history/secret_scrub.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Decodes %XX only where two hex digits follow, so "p%40ss" gives "p@ss" and a lone % is kept.
std::string PercentDecoded(const std::string& text) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && digit(text[i + 1]) >= 0 && digit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

SecretScrubber SecretScrubber::ForConnection(const std::string& spec) {
  SecretScrubber scrubber;
  if (const char* password = std::getenv("PGPASSWORD")) scrubber.Add(password);
  char* error = nullptr;
  if (PQconninfoOption* options = PQconninfoParse(spec.c_str(), &error)) {
    for (PQconninfoOption* option = options; option->keyword; ++option) {
      if (std::string(option->keyword) == "password" && option->val) scrubber.Add(option->val);
    }
    PQconninfoFree(options);
  }
  PQfreemem(error);
  // Read by hand too, for a spec the parser refuses: user:PASSWORD@ of the URI and
  // each password=VALUE, up to the next separator.
  const size_t scheme = spec.find("://");
  if (scheme != std::string::npos) {
    const size_t start = scheme + 3;
    const size_t end = spec.find_first_of("/?", start);
    const std::string authority = spec.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
      const size_t colon = authority.find(':');
      if (colon != std::string::npos && colon < at) scrubber.Add(authority.substr(colon + 1, at - colon - 1));
    }
  }
  // Spaces may surround the =. The value runs to the next & or space, and when it starts with a
  // single quote, its first and last characters are cut.
  for (size_t at = spec.find("password"); at != std::string::npos; at = spec.find("password", at + 1)) {
    size_t value = spec.find_first_not_of(' ', at + 8);
    if (value == std::string::npos || spec[value] != '=') continue;
    value = spec.find_first_not_of(' ', value + 1);
    if (value == std::string::npos) continue;
    size_t end = spec.find_first_of("& ", value);
    std::string secret = spec.substr(value, end == std::string::npos ? std::string::npos : end - value);
    if (secret.size() >= 2 && secret.front() == '\'') secret = secret.substr(1, secret.size() - 2);
    scrubber.Add(secret);
  }
  return scrubber;
}

void SecretScrubber::Add(const std::string& secret) {
  for (const std::string& form : {secret, PercentDecoded(secret)}) {
    if (!form.empty() && std::find(m_secrets.begin(), m_secrets.end(), form) == m_secrets.end()) {
      m_secrets.push_back(form);
    }
  }
  // Longest first, so that a secret holding another is replaced whole.
  std::sort(m_secrets.begin(), m_secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
}

std::string SecretScrubber::Scrub(std::string text) const {
  for (const std::string& secret : m_secrets) {
    // The search resumes eight characters on, just past the asterisks written, so the replacement
    // is never searched again.
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 8)) {
      text.replace(at, secret.size(), "********");
    }
  }
  return text;
}
