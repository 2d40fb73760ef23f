#pragma once

// What the request history says of a request read (talvenor-read --history), in the
// forms of the reader's outputs: lines after the listing, a JSON member, a cell of the
// table and the CSV. The history itself lives in history/, below the command line; the
// reader only shows what it found.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "classlib/cstring.h"

/// A request the history held before the one read.
struct EarlierRequest {
  std::int64_t id = 0;    // its number in the history
  std::string firstRead;  // when it was first read: ISO 8601 UTC, "2009-04-04T10:20:30.000001Z"
  CString name;
  CString company;
};

/// One time a request was read, as the history keeps it.
struct SeenRequest {
  std::string readAt;  // ISO 8601 UTC
  std::string file;    // the origin's texts, UTF-8; empty where not given
  std::string attachment;
  std::string mailFrom;
};

struct HistoryReport {
  std::int64_t id = 0;    // the request's number in the history
  std::string firstRead;  // ISO 8601 UTC
  /// False when these very bytes were in the history already: the request was not
  /// added again, only this time it was read.
  bool firstSeen = true;
  /// The requests read before it that come from the same machine by the compare's
  /// rule, oldest first.
  std::vector<EarlierRequest> earlier;
  /// The items of the comparison that changed since the latest of earlier, in the
  /// comparison's order; empty for a new machine.
  std::vector<std::string> changed;
  /// For a request given by a query: every time it was read, oldest first.
  std::vector<SeenRequest> seen;
};

/// "new machine", "same machine as 1 earlier request", "same machine as 3 earlier requests".
std::string HistoryVerdict(const HistoryReport& report);

/// The report as lines after a record's listing, texts quoted as the listing quotes them:
///   history: same machine as 2 earlier requests
///   history request: 7, first read 2026-12-17T10:20:30.000001Z
///   history earlier: request 3, first read ..., name "Ann", company "Zemora Ltd"
///   history changed since request 5: adapter address, volume serial number
/// The request line ends ", read before" where the bytes were in the history already;
/// the changed line says "none" where nothing changed and is left out for a new
/// machine. A queried request has a line "history read: DATE, file ..." for each time
/// it was read instead of its verdict.
void WriteHistoryListing(std::ostream& out, const HistoryReport& report);

/// The report as one JSON object: {"request","first_read","first_seen","verdict",
/// "earlier":[{"request","first_read","name","company"}],"changed":[...]}, or for a
/// queried request {"request","first_read","read":[{"read_at","file","attachment",
/// "mail_from"}]}.
void WriteHistoryJson(std::ostream& out, const HistoryReport& report);

/// The report as one cell of the table and the CSV: the verdict, the earlier requests
/// by number, day, name and company in parentheses, and the items changed:
/// "same machine as 1 earlier request (3, 2026-12-01, Ann, Zemora Ltd); changed: adapter address".
CString HistoryCell(const HistoryReport& report);
