#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/exceptions.h"
#include "classlib/types.h"

/// The request key setting is malformed, missing, unreadable or of the wrong length.
/// The text names the file and what is wrong; it never holds key bytes.
class CRequestKeyException : public CException {
 public:
  explicit CRequestKeyException(std::string message) : m_message(std::move(message)) {}
  bool GetErrorMessage(CString& msg) const override;
  /// The text as the reader's error lines carry it: "request key setting <file> is missing".
  const std::string& Message() const { return m_message; }
  /// The text as a sentence, as the request tool shows it: a capital first letter and
  /// a full stop ("Request key setting <file> is missing.").
  std::string Sentence() const;

 private:
  std::string m_message;
};

inline constexpr size_t kRequestKeyLength = 394;
inline constexpr const char* kRequestKeyFileName = "request.key";

/// Parses the setting's text: hex pairs in key order; whitespace between pairs and
/// lines whose first character is '#' are ignored. Raises CRequestKeyException
/// naming source for anything else, and for a length other than 394 bytes.
std::vector<BYTE> ParseRequestKey(std::string_view text, const std::string& source);

/// The most bytes a setting file may hold; a real one is under 2 KiB.
inline constexpr size_t kRequestKeyFileLimit = 64 * 1024;

/// Reads and parses the setting at path. Refuses, naming the file: one that does not
/// exist ("is missing"), a folder, anything else that is not a regular file (read
/// without waiting on a FIFO), one larger than kRequestKeyFileLimit, and one that
/// cannot be opened or read, with the system's reason.
std::vector<BYTE> LoadRequestKey(const std::filesystem::path& path);

/// Where the setting is looked for: the executable's folder, then ../share/talvenor/
/// from there. Gives the first that exists, else the first candidate. Raises
/// CRequestKeyException when the executable's folder cannot be found.
std::filesystem::path DefaultRequestKeyPath();

/// The same choice from programDir. A programDir that is empty or relative raises
/// CRequestKeyException: the working folder is never searched.
std::filesystem::path DefaultRequestKeyPath(const std::filesystem::path& programDir);

/// The request key, read once from its setting and handed to whatever enciphers or
/// deciphers requests.
class RequestKey {
 public:
  /// Reads the setting at path; fails as LoadRequestKey does.
  static RequestKey Load(const std::filesystem::path& path) { return RequestKey(LoadRequestKey(path)); }
  /// Any key bytes; tests use short keys to show the cipher's arithmetic.
  explicit RequestKey(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}

  const std::vector<BYTE>& Bytes() const { return m_bytes; }

 private:
  std::vector<BYTE> m_bytes;
};
