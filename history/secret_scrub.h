#pragma once

#include <string>
#include <vector>

/// Keeps a connection's password out of every text shown: each form of it that a
/// message could quote is replaced by "********".
class SecretScrubber {
 public:
  /// The password of the connection string spec (its URI user part, a password
  /// parameter, however spelled or encoded, even in a spec libpq cannot parse) and
  /// of the PGPASSWORD variable.
  static SecretScrubber ForConnection(const std::string& spec);
  void Add(const std::string& secret);
  std::string Scrub(std::string text) const;

 private:
  std::vector<std::string> m_secrets;
};
