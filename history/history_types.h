#pragma once

// What the history's calls take and give, apart from the history itself, so that the
// databases' side (history_store.h) needs no more than this.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/result.h"
#include "classlib/types.h"
#include "machine/machine_tag.h"

/// Why a history could not be opened or a call on it failed.
struct HistoryError {
  enum class Kind {
    cannotOpen,    // the file could not be made or opened, the server not reached
    refusedPath,   // the path is a symbolic link or no regular file
    notOurs,       // another application's database, or one holding tables not ours
    damaged,       // not a database, or ours with parts missing or malformed
    newerSchema,   // made by a later version of this history
    locked,        // another user held it longer than the wait allowed
    full,          // no room left for what was to be written
    collision,     // two different requests with the same hash of their bytes
    badInput,      // an import that is not the history's CSV
    failed,        // anything else the database reported
  };
  Kind kind = Kind::failed;
  std::string message;  // never holds a password
};

template <class T>
using HistoryResult = Result<T, HistoryError>;

/// Where a request came from, each time it was seen. Texts are UTF-8; a sequence that
/// is not UTF-8, and a zero byte, are kept as U+FFFD.
struct Origin {
  std::string file{};        // the request file's name, or the mail's
  std::string attachment{};  // the attachment's name inside a mail; empty for a file
  std::string mailFrom{};    // the mail's From, Date, Subject and Message-ID when given
  std::string mailDate{};
  std::string mailSubject{};
  std::string messageId{};
  friend bool operator==(const Origin&, const Origin&) = default;
};

/// One request of a batch: the bytes as read and the record they decode to.
struct BatchEntry {
  std::vector<BYTE> bytes;
  const MachineTag* tag = nullptr;
  Origin origin{};
};

/// A request as the history holds it. The record is a copy of its own.
struct StoredRequest {
  std::int64_t id = 0;         // grows with the order in which requests were first read
  std::int64_t firstRead = 0;  // microseconds since 1970-01-01 UTC
  std::vector<BYTE> bytes;
  std::shared_ptr<const MachineTag> tag;
};

/// One time a request was seen.
struct Sighting {
  std::int64_t requestId = 0;
  std::int64_t readAt = 0;  // microseconds since 1970-01-01 UTC
  Origin origin{};
};

/// A request of a batch once recorded, and the earlier requests of the same machine.
struct RecordedRequest {
  std::int64_t id = 0;
  bool firstSeen = false;  // false: these very bytes were in the history already
  std::int64_t firstRead = 0;
  /// The requests read before this one that share at least one anchor with it and,
  /// where the history has a rule, that the rule takes for the same machine; oldest
  /// first, so the latest is the last.
  std::vector<StoredRequest> earlier;
};

/// Whether the request later comes from the machine of the request earlier.
using SameMachineRule = std::function<bool(const MachineTag& earlier, const MachineTag& later)>;

struct HistoryOptions {
  /// The rule that sorts the requests sharing an anchor; without one every request
  /// sharing an anchor is given, for the caller to sort.
  SameMachineRule rule{};
  /// An empty spec opens PostgreSQL from the PG* variables only when this is set.
  bool postgresFromEnvironment = false;
  /// How long to wait for another user of the database before giving up (locked).
  int waitMilliseconds = 5000;
  /// SQLite only: the most pages the file may grow to (0: SQLite's own limit).
  long long maxPageCount = 0;
  /// The time a request is read, in microseconds since 1970-01-01 UTC; the system
  /// clock where empty.
  std::function<std::int64_t()> clock{};
  /// Called inside a batch's transaction after each request is written (its index).
  std::function<void(std::size_t)> afterEachRequest{};
};
