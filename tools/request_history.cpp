// talvenor-read --history over the request history of history/ (the Linux builds).

#include "tools/request_history.h"

#include <charconv>
#include <ostream>

#include "classlib/cmemfile.h"
#include "classlib/file_name.h"
#include "classlib/file_system.h"
#include "classlib/small_file.h"
#include "history/history.h"
#include "history/history_csv.h"
#include "reader/compare.h"
#include "reader/record_checks.h"
#include "reader/record_output.h"

namespace {

// The most an imported CSV may hold: about a million sightings.
constexpr std::uint64_t kMaxImportBytes = 1ull << 30;

std::string Refused(const HistoryError& error) { return "the request history cannot be used: " + error.message; }

HistoryOptions ReaderOptions() {
  HistoryOptions options;
  // The compare's rule: a request comes from an earlier one's machine unless the
  // comparison calls them different.
  options.rule = [](const MachineTag& earlier, const MachineTag& later) {
    return CompareStates(earlier, later).verdict != Comparison::Verdict::different;
  };
  return options;
}

EarlierRequest Earlier(const StoredRequest& stored) {
  return {stored.id, IsoTime(stored.firstRead), stored.tag->m_strName, stored.tag->m_strCompany};
}

// Where a request was read: the file, and for a request found in saved mail or an
// archive its place inside (as the listing's origin line names it) and the mail it
// came with.
Origin HistoryOrigin(const HistoryEntry& entry) {
  Origin origin{.file = entry.file};
  if (entry.found == nullptr) return origin;
  origin.attachment = entry.found->Path();
  if (const OriginStep* mail = entry.found->Message()) {
    origin.mailFrom = mail->from;
    origin.mailDate = mail->date;
    origin.mailSubject = mail->subject;
    origin.messageId = mail->messageId;
  }
  return origin;
}

class RecordingHistory final : public ReaderHistory {
 public:
  explicit RecordingHistory(std::unique_ptr<History> history) : m_history(std::move(history)) {}

  Result<std::vector<HistoryReport>, std::string> Record(const std::vector<HistoryEntry>& entries) override {
    std::vector<BatchEntry> batch;
    batch.reserve(entries.size());
    for (const HistoryEntry& entry : entries) {
      batch.push_back({std::vector<BYTE>(entry.bytes.begin(), entry.bytes.end()), entry.tag, HistoryOrigin(entry)});
    }
    auto recorded = m_history->Record(batch);
    if (!recorded) return Fail(Refused(recorded.error()));
    std::vector<HistoryReport> reports;
    for (std::size_t i = 0; i < recorded->size(); ++i) {
      const RecordedRequest& request = (*recorded)[i];
      HistoryReport& report = reports.emplace_back();
      report.id = request.id;
      report.firstRead = IsoTime(request.firstRead);
      report.firstSeen = request.firstSeen;
      for (const StoredRequest& earlier : request.earlier) report.earlier.push_back(Earlier(earlier));
      if (!request.earlier.empty()) report.changed = CompareRecords(*request.earlier.back().tag, *entries[i].tag).changed;
    }
    return reports;
  }

 private:
  std::unique_ptr<History> m_history;
};

// A request found by a query, as the reader prints a request read, followed by its
// history: its number and every time it was read.
bool PrintStored(History& history, const StoredRequest& stored, bool json, bool first, std::ostream& out,
                 std::string& failure) {
  const auto sightings = history.Sightings(stored.id);
  if (!sightings) {
    failure = Refused(sightings.error());
    return false;
  }
  HistoryReport report;
  report.id = stored.id;
  report.firstRead = IsoTime(stored.firstRead);
  for (const Sighting& sighting : *sightings) {
    report.seen.push_back({IsoTime(sighting.readAt), sighting.origin.file, sighting.origin.attachment,
                           sighting.origin.mailFrom});
  }
  const std::string file = report.seen.empty() ? std::string() : report.seen.front().file;
  const std::vector<DoubtfulItem> doubtful = CheckRecord(*stored.tag);
  if (json) {
    WriteRecordJsonMembers(out, *stored.tag, &file, nullptr, nullptr, &doubtful);
    out << ",\"history\":";
    WriteHistoryJson(out, report);
    out << "}\n";
  } else {
    if (!first) out << '\n';
    WriteRecordListing(out, *stored.tag, &file, nullptr, nullptr, &doubtful);
    WriteHistoryListing(out, report);
  }
  return true;
}

std::string ImportFailure(const std::string& path, const SmallFileError& outcome) {
  switch (outcome.what) {
    case SmallFileError::folder: return path + " is a folder, not a CSV file";
    case SmallFileError::tooLarge: return path + " is larger than 1 GiB, the most an import may hold";
    case SmallFileError::outOfMemory: return path + " cannot be read: it is too large to hold in memory";
    case SmallFileError::notRegular:
    case SmallFileError::device:
    case SmallFileError::terminal: return path + " is a device, not a CSV file";
    case SmallFileError::missing:
    case SmallFileError::cannotOpen: return path + " cannot be opened: " + FileErrorText(outcome.error);
    case SmallFileError::cannotAsk:
    case SmallFileError::cannotRead: break;
  }
  return path + " cannot be read: " + FileErrorText(outcome.error);
}

}  // namespace

Result<std::unique_ptr<ReaderHistory>, std::string> OpenReaderHistory(const std::string& spec) {
  auto history = OpenHistory(spec, ReaderOptions());
  if (!history) return Fail(Refused(history.error()));
  return std::unique_ptr<ReaderHistory>(std::make_unique<RecordingHistory>(std::move(*history)));
}

int RunHistoryQuery(const std::string& spec, const HistoryQuery& query, bool json, std::ostream& out,
                    std::ostream& err, void (*say)(std::ostream& err, const std::string& text)) {
  auto opened = OpenHistory(spec, ReaderOptions());
  if (!opened) {
    say(err, Refused(opened.error()));
    return 1;
  }
  History& history = **opened;
  std::string failure;
  switch (query.kind) {
    case HistoryQuery::Kind::machine:
    case HistoryQuery::Kind::customer: {
      HistoryResult<std::vector<StoredRequest>> found = Fail(HistoryError{});
      if (query.kind == HistoryQuery::Kind::machine) {
        std::int64_t id = 0;
        std::from_chars(query.value.data(), query.value.data() + query.value.size(), id);
        found = history.MachineRequests(id);
        if (found && found->empty()) {
          say(err, "the request history holds no request " + query.value);
          return 1;
        }
      } else {
        found = history.CustomerRequests(DecodeFileName(query.value));
      }
      if (!found) {
        say(err, Refused(found.error()));
        return 1;
      }
      for (std::size_t i = 0; i < found->size(); ++i) {
        if (!PrintStored(history, (*found)[i], json, i == 0, out, failure)) break;
      }
      break;
    }
    case HistoryQuery::Kind::exportCsv: {
      const auto csv = history.ExportCsv();
      if (!csv) {
        failure = Refused(csv.error());
        break;
      }
      out.write(csv->data(), static_cast<std::streamsize>(csv->size()));
      break;
    }
    case HistoryQuery::Kind::importCsv: {
      CMemFile bytes(1 << 16);
      const SmallFileRead read =
          ReadSmallFile(DecodeFileName(query.value).str(), kMaxImportBytes, SmallFileKind::fileOrPipe, bytes);
      if (!read) {
        failure = ImportFailure(query.value, read.error());
        break;
      }
      const auto added =
          history.ImportCsv(std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.DataSize()));
      if (!added) {
        failure = Refused(added.error()) + (added.error().kind == HistoryError::Kind::badInput
                                                  ? " (" + query.value + "); nothing was imported"
                                                  : "");
        break;
      }
      out << "history import: " << *added << (*added == 1 ? " row" : " rows") << " added\n";
      break;
    }
  }
  if (!failure.empty()) {
    say(err, failure);
    return 1;
  }
  out.flush();
  return 0;
}
