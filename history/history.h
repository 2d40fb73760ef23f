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
#include "history/history_types.h"
#include "machine/machine_tag.h"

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
