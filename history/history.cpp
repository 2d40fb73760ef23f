#include "history/history.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <set>

#include "history/history_store.h"
#include "history/stored_form.h"

namespace {

using Kind = HistoryError::Kind;

// The anchors' stored forms: NULL where the record leaves the item out.
SqlValue AnchorValue(BOOL flag, const CString& text) {
  if (!flag) return std::monostate();
  return UnitBytes(text);
}

struct Anchors {
  SqlValue cpuSerial, processor, macAddress, volumeSerial;
};

Anchors AnchorsOf(const MachineTag& tag) {
  return {AnchorValue(tag.m_bCpuSerial, tag.m_strCpuSerial), AnchorValue(tag.m_bSystemInfo, tag.m_strProcessor),
          AnchorValue(tag.m_bMacAddress, tag.m_strMacAddress), AnchorValue(tag.m_bVolumeSerial, tag.m_strVolumeSerial)};
}

// The requests sharing an anchor with $1..$4 and below the id $5, each found through
// its index. A processor description alone counts only where one of the two records
// has no serial: otherwise the serials decide the processor, and a model shared by
// many machines would make every one of them a candidate. Two statements, so that no
// branch is an index search filtered row by row by a parameter.
constexpr const char* kSharingAnchorWithSerial =
    "SELECT id, first_read, bytes, record FROM talvenor_request WHERE id IN ("
    " SELECT id FROM talvenor_request WHERE cpu_serial = $1"
    " UNION SELECT id FROM talvenor_request WHERE processor = $2 AND cpu_serial IS NULL"
    " UNION SELECT id FROM talvenor_request WHERE mac_address = $3"
    " UNION SELECT id FROM talvenor_request WHERE volume_serial = $4)"
    " AND id < $5 ORDER BY id";
constexpr const char* kSharingAnchorWithoutSerial =
    "SELECT id, first_read, bytes, record FROM talvenor_request WHERE id IN ("
    " SELECT id FROM talvenor_request WHERE processor = $2"
    " UNION SELECT id FROM talvenor_request WHERE mac_address = $3"
    " UNION SELECT id FROM talvenor_request WHERE volume_serial = $4)"
    " AND id < $5 AND $1 IS NULL ORDER BY id";

constexpr const char* kRequestColumns = "SELECT id, first_read, bytes, record FROM talvenor_request";

HistoryResult<std::vector<StoredRequest>> RequestsOf(const HistoryResult<std::vector<SqlRow>>& rows) {
  if (!rows) return Fail(rows.error());
  std::vector<StoredRequest> requests;
  requests.reserve(rows->size());
  for (const SqlRow& row : *rows) {
    StoredRequest& request = requests.emplace_back();
    request.id = std::get<std::int64_t>(row[0]);
    request.firstRead = std::get<std::int64_t>(row[1]);
    request.bytes = std::get<std::vector<BYTE>>(row[2]);
    request.tag = RecordOfBytes(std::get<std::vector<BYTE>>(row[3]));
    if (!request.tag) {
      return HistoryFailure(Kind::damaged, "the record of request " + std::to_string(request.id) +
                                               " in the history is no whole record");
    }
  }
  return requests;
}

// The statement for a record's anchors; PostgreSQL is told that a NULL compared with
// bytes is bytes.
std::string SharingAnchor(HistoryStore::Dialect dialect, const Anchors& anchors) {
  std::string sql = std::holds_alternative<std::monostate>(anchors.cpuSerial) ? kSharingAnchorWithoutSerial
                                                                              : kSharingAnchorWithSerial;
  if (dialect == HistoryStore::Dialect::postgres) {
    for (const char* p : {"$1", "$2", "$3", "$4"}) {
      const std::string typed = std::string(p) + "::bytea";
      for (size_t at = sql.find(p); at != std::string::npos; at = sql.find(p, at + typed.size())) {
        sql.replace(at, 2, typed);
      }
    }
  }
  return sql;
}

}  // namespace

History::History(std::unique_ptr<HistoryStore> store, HistoryOptions options)
    : m_store(std::move(store)), m_options(std::move(options)) {}

History::~History() = default;

std::int64_t History::Now() const {
  if (m_options.clock) return m_options.clock();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

HistoryResult<std::vector<StoredRequest>> History::Earlier(const MachineTag& tag, std::int64_t before) {
  const Anchors anchors = AnchorsOf(tag);
  auto found = RequestsOf(m_store->Query(SharingAnchor(m_store->dialect(), anchors),
                                         {anchors.cpuSerial, anchors.processor, anchors.macAddress,
                                          anchors.volumeSerial, before}));
  if (!found || !m_options.rule) return found;
  std::vector<StoredRequest> kept;
  for (StoredRequest& request : *found) {
    if (m_options.rule(*request.tag, tag)) kept.push_back(std::move(request));
  }
  return kept;
}

HistoryResult<std::vector<RecordedRequest>> History::Record(const std::vector<BatchEntry>& batch) {
  if (auto begun = m_store->Begin(); !begun) return Fail(begun.error());
  std::vector<RecordedRequest> recorded;
  auto fail = [&](const HistoryError& error) -> HistoryResult<std::vector<RecordedRequest>> {
    m_store->Rollback();
    return Fail(error);
  };
  for (size_t i = 0; i < batch.size(); ++i) {
    const BatchEntry& entry = batch[i];
    const std::int64_t now = Now();
    const auto digest = Sha256(entry.bytes);
    const std::vector<BYTE> hash(digest.begin(), digest.end());
    MachineTag& tag = const_cast<MachineTag&>(*entry.tag);  // Serialize stores without changing it
    const Anchors anchors = AnchorsOf(tag);
    const auto inserted = m_store->Query(
        "INSERT INTO talvenor_request (bytes_hash, bytes, record, first_read, name, company, cpu_serial, processor,"
        " mac_address, volume_serial, name_fold, company_fold)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)"
        " ON CONFLICT (bytes_hash) DO NOTHING RETURNING id, first_read",
        {hash, entry.bytes, RecordBytes(tag), now, UnitBytes(tag.m_strName), UnitBytes(tag.m_strCompany),
         anchors.cpuSerial, anchors.processor, anchors.macAddress, anchors.volumeSerial,
         UnitBytes(FoldCase(tag.m_strName)), UnitBytes(FoldCase(tag.m_strCompany))});
    if (!inserted) return fail(inserted.error());
    RecordedRequest& request = recorded.emplace_back();
    if (!inserted->empty()) {
      request.firstSeen = true;
      request.id = std::get<std::int64_t>((*inserted)[0][0]);
      request.firstRead = std::get<std::int64_t>((*inserted)[0][1]);
    } else {
      const auto known =
          m_store->Query("SELECT id, first_read, bytes FROM talvenor_request WHERE bytes_hash = $1", {hash});
      if (!known) return fail(known.error());
      if (known->empty()) return fail({Kind::failed, "a request vanished from the history while it was recorded"});
      if (std::get<std::vector<BYTE>>((*known)[0][2]) != entry.bytes) {
        return fail({Kind::collision, "two different requests have the same SHA-256 (request " +
                                          std::to_string(std::get<std::int64_t>((*known)[0][0])) + ")"});
      }
      request.id = std::get<std::int64_t>((*known)[0][0]);
      request.firstRead = std::get<std::int64_t>((*known)[0][1]);
    }
    const Origin& o = entry.origin;
    const auto sighted = m_store->Query(
        "INSERT INTO talvenor_sighting (request_id, read_at, file, attachment, mail_from, mail_date, mail_subject,"
        " message_id) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
        {request.id, now, CleanUtf8(o.file), CleanUtf8(o.attachment), CleanUtf8(o.mailFrom), CleanUtf8(o.mailDate),
         CleanUtf8(o.mailSubject), CleanUtf8(o.messageId)});
    if (!sighted) return fail(sighted.error());
    if (m_options.afterEachRequest) m_options.afterEachRequest(i);
  }
  for (size_t i = 0; i < batch.size(); ++i) {
    auto earlier = Earlier(*batch[i].tag, recorded[i].id);
    if (!earlier) return fail(earlier.error());
    recorded[i].earlier = std::move(*earlier);
  }
  if (auto committed = m_store->Commit(); !committed) return Fail(committed.error());
  return recorded;
}

HistoryResult<std::vector<StoredRequest>> History::Check(const MachineTag& tag) {
  return Earlier(tag, INT64_MAX);
}

HistoryResult<std::vector<StoredRequest>> History::MachineRequests(std::int64_t id) {
  auto first = RequestsOf(m_store->Query(std::string(kRequestColumns) + " WHERE id = $1", {id}));
  if (!first || first->empty()) return first;
  std::vector<StoredRequest> machine;
  std::set<std::int64_t> seen{id};
  std::deque<StoredRequest> open{std::move((*first)[0])};
  const SameMachineRule& rule = m_options.rule;
  while (!open.empty()) {
    StoredRequest request = std::move(open.front());
    open.pop_front();
    const Anchors anchors = AnchorsOf(*request.tag);
    auto sharing = RequestsOf(m_store->Query(SharingAnchor(m_store->dialect(), anchors),
                                             {anchors.cpuSerial, anchors.processor, anchors.macAddress,
                                              anchors.volumeSerial, std::int64_t{INT64_MAX}}));
    if (!sharing) return Fail(sharing.error());
    for (StoredRequest& other : *sharing) {
      if (seen.count(other.id)) continue;
      const bool older = other.id < request.id;
      if (rule && !(older ? rule(*other.tag, *request.tag) : rule(*request.tag, *other.tag))) continue;
      seen.insert(other.id);
      open.push_back(std::move(other));
    }
    machine.push_back(std::move(request));
  }
  std::sort(machine.begin(), machine.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return machine;
}

HistoryResult<std::vector<StoredRequest>> History::CustomerRequests(const CString& text) {
  const std::vector<BYTE> folded = UnitBytes(FoldCase(text));
  return RequestsOf(m_store->Query(std::string(kRequestColumns) +
                                       " WHERE id IN (SELECT id FROM talvenor_request WHERE name_fold = $1"
                                       " UNION SELECT id FROM talvenor_request WHERE company_fold = $1) ORDER BY id",
                                   {folded}));
}

HistoryResult<std::vector<Sighting>> History::Sightings(std::int64_t id) {
  const auto rows = m_store->Query(
      "SELECT request_id, read_at, file, attachment, mail_from, mail_date, mail_subject, message_id"
      " FROM talvenor_sighting WHERE request_id = $1 ORDER BY id",
      {id});
  if (!rows) return Fail(rows.error());
  std::vector<Sighting> sightings;
  for (const SqlRow& row : *rows) {
    auto text = [&](size_t c) { return std::get<std::string>(row[c]); };
    sightings.push_back({std::get<std::int64_t>(row[0]), std::get<std::int64_t>(row[1]),
                         Origin{text(2), text(3), text(4), text(5), text(6), text(7)}});
  }
  return sightings;
}

HistoryResult<HistoryCounts> History::Counts() {
  const auto rows = m_store->Query(
      "SELECT (SELECT COUNT(*) FROM talvenor_request), (SELECT COUNT(*) FROM talvenor_sighting)", {});
  if (!rows) return Fail(rows.error());
  return HistoryCounts{std::get<std::int64_t>((*rows)[0][0]), std::get<std::int64_t>((*rows)[0][1])};
}

HistoryResult<std::unique_ptr<History>> OpenHistory(const std::string& spec, HistoryOptions options) {
  const bool postgres = spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0 ||
                        (spec.empty() && options.postgresFromEnvironment);
  if (spec.empty() && !postgres) {
    return HistoryFailure(Kind::cannotOpen, "no history named: give a file or a postgresql:// connection string");
  }
  auto store = postgres ? OpenPostgresStore(spec, options) : OpenSqliteStore(spec, options);
  if (!store) return Fail(store.error());
  if (auto ready = PrepareSchema(**store); !ready) return Fail(ready.error());
  return std::make_unique<History>(std::move(*store), std::move(options));
}

CString FoldCase(const CString& text) {
  std::u16string folded = text.str();
  for (char16_t& u : folded) {
    if ((u >= u'A' && u <= u'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
      u = static_cast<char16_t>(u + 0x20);  // ASCII and Latin-1 capitals
    } else if (u >= 0x100 && u <= 0x137 && u % 2 == 0 && u != 0x130) {
      u = static_cast<char16_t>(u + 1);  // Latin Extended-A: capital, small, in pairs; not the dotted I
    } else if (u >= 0x139 && u <= 0x148 && u % 2 == 1) {
      u = static_cast<char16_t>(u + 1);
    } else if (u >= 0x14A && u <= 0x177 && u % 2 == 0) {
      u = static_cast<char16_t>(u + 1);
    } else if (u == 0x178) {
      u = 0xFF;
    } else if (u >= 0x179 && u <= 0x17E && u % 2 == 1) {
      u = static_cast<char16_t>(u + 1);
    } else if (u >= 0x391 && u <= 0x3AB && u != 0x3A2) {
      u = static_cast<char16_t>(u + 0x20);  // Greek
    } else if (u >= 0x410 && u <= 0x42F) {
      u = static_cast<char16_t>(u + 0x20);  // Cyrillic
    } else if (u >= 0x400 && u <= 0x40F) {
      u = static_cast<char16_t>(u + 0x50);
    }
  }
  return CString(std::move(folded));
}

std::vector<std::string> ChangedRecordItems(const MachineTag& older, const MachineTag& newer) {
  std::vector<std::string> changed;
  for (const RecordItem& item : kRecordItems) {
    bool same = true;
    switch (item.kind) {
      case RecordItemKind::leadingByte: break;
      case RecordItemKind::integer:
      case RecordItemKind::flag: same = older.*item.number == newer.*item.number; break;
      case RecordItemKind::text: same = older.*item.text == newer.*item.text; break;
      case RecordItemKind::lines: same = (older.*item.lines).data() == (newer.*item.lines).data(); break;
    }
    if (!same) changed.emplace_back(item.name);
  }
  return changed;
}
