#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/exceptions.h"
#include "classlib/result.h"
#include "classlib/types.h"

/// Why the request key setting cannot be had: the text names the file and what is
/// wrong (missing, malformed, unreadable with the system's reason, of the wrong
/// length); it never holds key bytes.
struct RequestKeyError {
  /// As the reader's error lines carry it: "request key setting <file> is missing".
  std::string message;
  /// As a sentence, as the request tool shows it: a capital first letter and a full
  /// stop ("Request key setting <file> is missing.").
  std::string Sentence() const;
};

template <class T>
using RequestKeyResult = Result<T, RequestKeyError>;

/// The failure raised where a described form has no other way to say it: the
/// constructors of ArchiveCryptic that read the setting themselves.
class CRequestKeyException : public CException {
 public:
  explicit CRequestKeyException(RequestKeyError failure) : m_failure(std::move(failure)) {}
  bool GetErrorMessage(CString& msg) const override;
  const std::string& Message() const { return m_failure.message; }
  std::string Sentence() const { return m_failure.Sentence(); }

 private:
  RequestKeyError m_failure;
};

inline constexpr size_t kRequestKeyLength = 394;
inline constexpr const char* kRequestKeyFileName = "request.key";

/// Parses the setting's text: hex pairs in key order; whitespace between pairs and
/// lines whose first character is '#' are ignored. Fails, naming source, for anything
/// else and for a length other than 394 bytes.
RequestKeyResult<std::vector<BYTE>> ParseRequestKey(std::string_view text, const std::string& source);

/// The most bytes a setting file may hold; a real one is under 2 KiB.
inline constexpr size_t kRequestKeyFileLimit = 64 * 1024;

/// Reads and parses the setting at path. Refuses, naming the file: one that does not
/// exist ("is missing"), a folder, anything else that is not a regular file (read
/// without waiting on a FIFO), one larger than kRequestKeyFileLimit, and one that
/// cannot be opened or read, with the system's reason. Raises std::bad_alloc when the
/// file does not fit in memory.
RequestKeyResult<std::vector<BYTE>> LoadRequestKey(const std::filesystem::path& path);

/// Where the setting is looked for: the executable's folder, then ../share/talvenor/
/// from there. Gives the first that exists, else the first candidate. Fails when the
/// executable's folder cannot be found.
RequestKeyResult<std::filesystem::path> DefaultRequestKeyPath();

/// The same choice from programDir. A programDir that is empty or relative fails: the
/// working folder is never searched.
RequestKeyResult<std::filesystem::path> DefaultRequestKeyPath(const std::filesystem::path& programDir);

/// The request key, read once from its setting and handed to whatever enciphers or
/// deciphers requests.
class RequestKey {
 public:
  /// Reads the setting at path; fails as LoadRequestKey does.
  static RequestKeyResult<RequestKey> Load(const std::filesystem::path& path);
  /// Reads the setting at DefaultRequestKeyPath(); fails as that or LoadRequestKey does.
  static RequestKeyResult<RequestKey> Load();
  /// Any key bytes; tests use short keys to show the cipher's arithmetic.
  explicit RequestKey(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}

  const std::vector<BYTE>& Bytes() const { return m_bytes; }

 private:
  std::vector<BYTE> m_bytes;
};
