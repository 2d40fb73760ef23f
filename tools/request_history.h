#pragma once

// talvenor-read --history: each request read is recorded in the request history
// (history/, on Linux) and checked against every earlier one; and the history's
// queries. Where the history is not built (Windows, the page), opening one fails with
// kNoHistoryHere (request_history_absent.cpp).

#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "classlib/result.h"
#include "classlib/types.h"
#include "intake/origin.h"
#include "machine/machine_tag.h"
#include "reader/history_report.h"

/// What talvenor-read says where this build has no request history.
inline constexpr const char* kNoHistoryHere = "the request history is not available in this build";

/// One request of an input file, to be recorded.
struct HistoryEntry {
  std::span<const BYTE> bytes;  // the file's bytes as read: the same bytes are the same request
  const MachineTag* tag = nullptr;
  std::string file;             // the path as given
  const IntakeOrigin* found = nullptr;  // where inside its input, for a request in saved mail or an archive
};

/// An open history, as talvenor-read uses it.
class ReaderHistory {
 public:
  virtual ~ReaderHistory() = default;
  /// Records the requests of one input file in one transaction and gives the report
  /// of each, in order: the same bytes read again add only the time they were read;
  /// each is checked against every request read before it by the compare's rule. On a
  /// failure nothing of them is kept and the message says why (never a password).
  virtual Result<std::vector<HistoryReport>, std::string> Record(const std::vector<HistoryEntry>& entries) = 0;
};

/// Opens the history of spec, making it on first use: a postgresql:// or postgres://
/// connection string (the bare "postgresql://" takes everything from the PG*
/// variables), else the path of a SQLite file. Fails with one line saying why: a
/// database refused (another application's, damaged, of a newer schema, locked too
/// long, full) with its cause and left as it was, or kNoHistoryHere.
Result<std::unique_ptr<ReaderHistory>, std::string> OpenReaderHistory(const std::string& spec);

/// A question to the history.
struct HistoryQuery {
  enum class Kind {
    machine,    // the request numbered value and every request of its machine
    customer,   // the requests whose name or company is value, ignoring case
    exportCsv,  // the whole history as CSV
    importCsv,  // the rows of the CSV file value added
  };
  Kind kind = Kind::machine;
  std::string value{};
};

/// Answers query from the history of spec on out: the requests found as listings (a
/// blank line between two) or JSON lines, each with its history (the times it was
/// read); the export's CSV; for the import a line "history import: N rows added".
/// Gives 0; 1 when the history could not be opened or failed, or the machine's request
/// is not in it, with the line why on err (through say).
int RunHistoryQuery(const std::string& spec, const HistoryQuery& query, bool json, std::ostream& out,
                    std::ostream& err, void (*say)(std::ostream& err, const std::string& text));
