#pragma once

// The maker's memory of every request read: which requests came before, from which
// machine, under which customer. One history is one database, SQLite in a file or a
// PostgreSQL database on a server, holding the same tables either way.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/cstring.h"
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

/// The number of requests and sightings a history holds.
struct HistoryCounts {
  std::int64_t requests = 0;
  std::int64_t sightings = 0;
  friend bool operator==(const HistoryCounts&, const HistoryCounts&) = default;
};

class HistoryStore;

/// An open history. Not for use by two threads at once; each thread or process opens
/// its own.
class History {
 public:
  explicit History(std::unique_ptr<HistoryStore> store, HistoryOptions options);
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  /// Records the requests of one input file in one transaction: a request's bytes once
  /// (the same bytes again add only a sighting), a sighting per entry, then finds for
  /// each its earlier requests. On a failure nothing of the batch is kept.
  HistoryResult<std::vector<RecordedRequest>> Record(const std::vector<BatchEntry>& batch);
  /// The requests sharing an anchor with tag (and taken by the rule), as Record would
  /// give them for a request not yet recorded; nothing is written.
  HistoryResult<std::vector<StoredRequest>> Check(const MachineTag& tag);
  /// The request id and every request linked to it by the rule through shared anchors,
  /// directly or through others; oldest first. An unknown id gives none.
  HistoryResult<std::vector<StoredRequest>> MachineRequests(std::int64_t id);
  /// The requests whose name or company equals text, case-insensitively (FoldCase).
  HistoryResult<std::vector<StoredRequest>> CustomerRequests(const CString& text);
  /// Every sighting of request id, oldest first.
  HistoryResult<std::vector<Sighting>> Sightings(std::int64_t id);
  HistoryResult<HistoryCounts> Counts();

  /// The whole history as CSV (history/history_csv.h), one row per sighting.
  HistoryResult<std::string> ExportCsv();
  /// Adds the rows of a CSV that ExportCsv made, in one transaction; a row whose
  /// request and sighting are both here already adds nothing. Gives the rows added.
  HistoryResult<std::int64_t> ImportCsv(const std::string& csv);

 private:
  HistoryResult<std::vector<StoredRequest>> Earlier(const MachineTag& tag, std::int64_t before);
  std::int64_t Now() const;

  std::unique_ptr<HistoryStore> m_store;
  HistoryOptions m_options;
};

/// Opens the history of spec, making it on first use:
/// - a `postgresql://` or `postgres://` connection string, or an empty spec when
///   options.postgresFromEnvironment is set (the PG* variables): PostgreSQL;
/// - anything else is the path of a SQLite file, made with mode 0600; a symbolic link
///   is refused (refusedPath), whatever it points to.
/// A database of another application, a damaged one, one of a newer schema, one
/// locked too long or full is refused with its kind and left as it was; an older
/// schema of ours is upgraded in place.
HistoryResult<std::unique_ptr<History>> OpenHistory(const std::string& spec, HistoryOptions options = {});

/// The history's case-insensitive form of a text: each unit mapped by a fixed table,
/// the same on every database and in every locale: ASCII, Latin-1, Latin Extended-A,
/// Greek and Cyrillic capitals to their small letters, one unit for one unit; nothing
/// else changes (no ß to ss, no Turkish dotted I rule, lone surrogates kept).
CString FoldCase(const CString& text);

/// The names (kRecordItems) of the items whose stored value differs between the two
/// records, in stored order; the leading byte is no item.
std::vector<std::string> ChangedRecordItems(const MachineTag& older, const MachineTag& newer);
