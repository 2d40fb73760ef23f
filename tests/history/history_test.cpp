/*
 * Runs the behaviour table of the request history on SQLite and on PostgreSQL through
 * HistoryTable. Each test gets an empty database from the fixture and goes through the history's
 * API: it records batches, finds earlier requests by shared anchors and the match rule, looks up
 * machine and customer requests, and exports and imports CSV. Raw SQL is used only to build an old
 * or foreign database, to hold a lock, or to look at rows the API does not show. Batch here names
 * each origin file after its record's name and can append a common tail to every entry's bytes.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "history/history.h"
#include "history/stored_form.h"
#include "tests/history/history_fixture.h"

using testsupport::Backend;
using testsupport::MachineRecord;
using testsupport::RawDatabase;
using testsupport::RequestBytes;
using Kind = HistoryError::Kind;

namespace {

class HistoryTable : public testsupport::HistoryTest {};

// A batch of the records, each under its own file name.
std::vector<BatchEntry> Batch(const std::vector<MachineTag*>& tags, const std::string& tail = "") {
  std::vector<BatchEntry> batch;
  for (MachineTag* tag : tags) {
    // For example, name "Name a" gives the origin file "req-Name a.qrx", which the sighting checks
    // below expect.
    batch.push_back({RequestBytes(*tag, tail), tag, Origin{.file = "req-" + tag->m_strName.ToUtf8() + ".qrx"}});
  }
  return batch;
}

// The ids are kept in the order the history returned them, so comparing two lists compares order
// as well.
std::vector<std::int64_t> Ids(const std::vector<StoredRequest>& requests) {
  std::vector<std::int64_t> ids;
  for (const auto& r : requests) ids.push_back(r.id);
  return ids;
}

TEST_P(HistoryTable, RecordsEachRequestOnceAndEachSighting) {
  // A fixed clock makes every read time the same value, so firstRead and readAt can be checked
  // exactly.
  auto history = Open({.clock = [] { return std::int64_t{1239000000000000}; }});
  ASSERT_TRUE(history);
  auto a = MachineRecord("a");
  auto b = MachineRecord("b");
  auto first = history->Record(Batch({a.get(), b.get()}));
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_EQ(first->size(), 2u);
  EXPECT_TRUE((*first)[0].firstSeen);
  EXPECT_TRUE((*first)[1].firstSeen);
  // Ids grow in batch order.
  EXPECT_LT((*first)[0].id, (*first)[1].id);

  // The same bytes from a mail: no second request, a second sighting with the mail's origin.
  std::vector<BatchEntry> mail = Batch({a.get()});
  // The same bytes arrive with a full mail origin in place of the file-only one.
  mail[0].origin = {"inbox.mbox", "ZEMRequest.qrx", "Ann <ann@example.org>", "Sat, 4 Apr 2009 10:00:00 +0000",
                    "licence", "<1@example.org>"};
  auto again = history->Record(mail);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_FALSE((*again)[0].firstSeen);
  EXPECT_EQ((*again)[0].id, (*first)[0].id);
  // firstRead stays the time of the first recording.
  EXPECT_EQ((*again)[0].firstRead, 1239000000000000);

  const auto counts = history->Counts();
  ASSERT_TRUE(counts);
  // Two requests and three sightings: a twice, b once.
  EXPECT_EQ(*counts, (HistoryCounts{2, 3}));
  const auto sightings = history->Sightings((*first)[0].id);
  ASSERT_TRUE(sightings);
  ASSERT_EQ(sightings->size(), 2u);
  // Sightings come back in the order they were recorded.
  EXPECT_EQ((*sightings)[0].origin, (Origin{.file = "req-Name a.qrx"}));
  EXPECT_EQ((*sightings)[1].origin, mail[0].origin);
  EXPECT_EQ((*sightings)[1].readAt, 1239000000000000);
}

// Which earlier request shares an anchor with a new one, found through the indexes.
struct AnchorCase {
  const char* name;
  void (*change)(MachineTag& later);  // applied to a copy of the earlier record's texts
  // Whether the earlier record of seed "m" must be among the found requests.
  bool candidate;
};

const AnchorCase kAnchorCases[] = {
    {"every anchor", [](MachineTag&) {}, true},
    {"processor serial only",
     [](MachineTag& t) {
       // Only the processor serial stays shared.
       t.m_strProcessor = u"other";
       t.m_strMacAddress = u"other";
       t.m_strVolumeSerial = u"other";
     },
     true},
    {"adapter only",
     [](MachineTag& t) {
       // Only the adapter address stays shared.
       t.m_strCpuSerial = u"other";
       t.m_strProcessor = u"other";
       t.m_strVolumeSerial = u"other";
     },
     true},
    {"volume only",
     [](MachineTag& t) {
       // Only the volume serial stays shared.
       t.m_strCpuSerial = u"other";
       t.m_strProcessor = u"other";
       t.m_strMacAddress = u"other";
     },
     true},
    {"description, no serial in the later",
     [](MachineTag& t) {
       // Only the processor description stays shared, and the later record has no serial at all,
       // neither flag nor text. Here the description alone makes it a candidate.
       t.m_bCpuSerial = 0;
       t.m_strCpuSerial.Empty();
       t.m_strMacAddress = u"other";
       t.m_strVolumeSerial = u"other";
     },
     true},
    {"description, but another serial",
     [](MachineTag& t) {
       // The processor description is shared but the serials differ, so the description does not
       // make a candidate.
       t.m_strCpuSerial = u"other";
       t.m_strMacAddress = u"other";
       t.m_strVolumeSerial = u"other";
     },
     false},
    {"adapter text the same but its flag 0",
     [](MachineTag& t) {
       t.m_strCpuSerial = u"other";
       t.m_strProcessor = u"other";
       // The adapter text is equal but its flag is 0, so the adapter is no anchor and nothing else
       // is shared.
       t.m_bMacAddress = 0;
       t.m_strVolumeSerial = u"other";
     },
     false},
    {"nothing shared",
     [](MachineTag& t) {
       // Every anchor text is replaced; name and company still carry the seed but do not link.
       t.m_strCpuSerial = u"x1";
       t.m_strProcessor = u"x2";
       t.m_strMacAddress = u"x3";
       t.m_strVolumeSerial = u"x4";
     },
     false},
};

TEST_P(HistoryTable, FindsEarlierRequestsThatShareAnAnchor) {
  auto history = Open();
  ASSERT_TRUE(history);
  auto earlier = MachineRecord("m");
  // Seed "u" shares no anchor with "m", so it must never be found.
  auto unrelated = MachineRecord("u");
  ASSERT_TRUE(history->Record(Batch({earlier.get(), unrelated.get()})));
  int n = 0;
  for (const AnchorCase& c : kAnchorCases) {
    SCOPED_TRACE(c.name);
    auto later = MachineRecord("m");
    // A distinct name per case gives distinct bytes, so each later record is a new request rather
    // than a sighting of the previous case's one.
    later->m_strName = CString::FromUtf8(std::string("later ") + std::to_string(n++));
    c.change(*later);
    // Check runs before Record, so the later record cannot find itself among the earlier ones.
    const auto checked = history->Check(*later);
    ASSERT_TRUE(checked) << checked.error().message;
    auto recorded = history->Record(Batch({later.get()}));
    ASSERT_TRUE(recorded) << recorded.error().message;
    // Check (nothing written) and Record agree; the unrelated one is never among them.
    EXPECT_EQ(Ids(*checked), Ids((*recorded)[0].earlier));
    const auto& found = (*recorded)[0].earlier;
    // The count goes by name, because later records from previous cases are stored too and may
    // also be found.
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [&](const StoredRequest& r) { return r.tag->m_strName == earlier->m_strName; }),
              c.candidate ? 1 : 0);
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [&](const StoredRequest& r) { return r.tag->m_strName == unrelated->m_strName; }),
              0);
  }
}

TEST_P(HistoryTable, EarlierMeansReadBeforeAndTheRuleDecides) {
  int calls = 0;
  // The rule sees the earlier record first; this one takes only a different name as the same machine.
  auto history = Open({.rule = [&](const MachineTag& older, const MachineTag& later) {
    ++calls;
    return older.m_strName != u"Name rejected" && later.m_strName != older.m_strName;
  }});
  ASSERT_TRUE(history);
  auto first = MachineRecord("m");
  auto rejected = MachineRecord("m");
  rejected->m_strName = u"Name rejected";
  rejected->m_strVolumeSerial = u"v2";
  auto third = MachineRecord("m");
  third->m_strName = u"Name third";
  third->m_strMacAddress = u"mac2";
  // rejected shares the serial, processor and adapter with first. rule(first, rejected) is true,
  // so rejected's earlier is first.
  auto one = history->Record(Batch({first.get(), rejected.get()}));
  ASSERT_TRUE(one) << one.error().message;
  // Within one batch the second one's earlier is the first, the first has none.
  EXPECT_TRUE((*one)[0].earlier.empty());
  ASSERT_EQ((*one)[1].earlier.size(), 1u);
  // third shares the serial and processor with both first and rejected, but rule(rejected, third)
  // is false. That leaves only first.
  auto two = history->Record(Batch({third.get()}));
  ASSERT_TRUE(two);
  ASSERT_EQ((*two)[0].earlier.size(), 1u);  // the rejected one left out by the rule
  const StoredRequest& latest = (*two)[0].earlier.back();
  EXPECT_EQ(latest.id, (*one)[0].id);
  EXPECT_TRUE(latest.tag->m_strCompany == u"Company m");
  EXPECT_EQ(latest.firstRead, (*one)[0].firstRead);
  // Compared with first, third differs only in its adapter address text and its name, and
  // ChangedRecordItems lists exactly those two items.
  EXPECT_EQ(ChangedRecordItems(*latest.tag, *third), (std::vector<std::string>{"adapter address text", "user name"}));
  // The first read again: what came after it is no earlier request.
  auto three = history->Record(Batch({first.get()}));
  ASSERT_TRUE(three);
  EXPECT_TRUE((*three)[0].earlier.empty());
  // The rule was consulted at all.
  EXPECT_GT(calls, 0);
}

TEST_P(HistoryTable, MachineRequestsFollowTheRuleThroughSharedAnchors) {
  // Linked: a-b by the adapter, b-c by the volume; d shares a's volume but the rule refuses it.
  auto history = Open({.rule = [](const MachineTag& older, const MachineTag& later) {
    // The rule refuses any pair that has d on either side.
    return older.m_strName != u"d" && later.m_strName != u"d";
  }});
  ASSERT_TRUE(history);
  auto a = MachineRecord("a");
  auto b = MachineRecord("b");
  b->m_strMacAddress = a->m_strMacAddress;
  auto c = MachineRecord("c");
  c->m_strVolumeSerial = b->m_strVolumeSerial;
  auto d = MachineRecord("d");
  d->m_strName = u"d";
  d->m_strVolumeSerial = a->m_strVolumeSerial;
  auto e = MachineRecord("e");
  auto recorded = history->Record(Batch({a.get(), b.get(), c.get(), d.get(), e.get()}));
  ASSERT_TRUE(recorded) << recorded.error().message;
  std::vector<std::int64_t> ids;
  for (const auto& r : *recorded) ids.push_back(r.id);
  const auto fromC = history->MachineRequests(ids[2]);
  ASSERT_TRUE(fromC);
  // From c, the volume reaches b and the adapter reaches a. d shares a's volume but is left out by
  // the rule. The ids come in ascending order.
  EXPECT_EQ(Ids(*fromC), (std::vector<std::int64_t>{ids[0], ids[1], ids[2]}));
  const auto fromE = history->MachineRequests(ids[4]);
  ASSERT_TRUE(fromE);
  // e shares nothing, so its machine holds only itself.
  EXPECT_EQ(Ids(*fromE), (std::vector<std::int64_t>{ids[4]}));
  // An id with no request gives an empty list, not an error.
  const auto unknown = history->MachineRequests(ids[4] + 100);
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->empty());
}

TEST_P(HistoryTable, CustomerRequestsIgnoreCaseByTheFixedTable) {
  auto history = Open();
  ASSERT_TRUE(history);
  auto a = MachineRecord("a");
  a->m_strName = u"\u00C9lodie \u015Cmith";  // Élodie Ŝmith
  a->m_strCompany = u"Zemora Caf\u00E9 \u0414\u043E\u043C";
  auto b = MachineRecord("b");
  b->m_strName = u"\u0130stanbul Ltd";  // the dotted capital I
  ASSERT_TRUE(history->Record(Batch({a.get(), b.get()})));
  struct Case {
    const char16_t* asked;
    size_t found;
  };
  const Case cases[] = {
      {u"\u00E9lodie \u015Dmith", 1},        // small letters, Latin-1 and Extended-A
      {u"\u00C9LODIE \u015CMITH", 1},
      {u"ZEMORA CAF\u00C9 \u0434\u043E\u043C", 1},  // the company, Cyrillic too
      {u"zemora cafe \u0434\u043E\u043C", 0},  // an accent is no case
      {u"\u0130STANBUL LTD", 1},
      {u"istanbul ltd", 0},  // the dotted I folds to nothing else
      {u"Name", 0},          // the whole text, not a part
  };
  for (const Case& c : cases) {
    const auto found = history->CustomerRequests(c.asked);
    ASSERT_TRUE(found) << found.error().message;
    // Each query must find exactly c.found requests.
    EXPECT_EQ(found->size(), c.found) << CString(c.asked).ToUtf8();
  }
}

TEST_P(HistoryTable, HostileTextsAreStoredExactlyAndNeverRunAsSql) {
  auto history = Open();
  ASSERT_TRUE(history);
  auto tag = MachineRecord("h");
  // The name holds quotes, a semicolon, a comment marker, a zero unit, lone surrogates, a
  // backslash, and the LIKE wildcards % and _.
  tag->m_strName = CString(std::u16string{u'O', u'\'', u'B', u'r', u'i', u'e', u'n', u'"', u';', u'-', u'-', 0x0000,
                                          0xD800, u'x', 0xDC00, u'\\', u'%', u'_'});
  tag->m_strCompany = u"x'); DROP TABLE talvenor_request; --";
  tag->m_strMacAddress = u"' OR '1'='1";
  // The file name is built with an explicit length of 8 so it keeps its zero byte; the message id
  // starts with two bytes that are not valid UTF-8.
  Origin origin{.file = std::string("a'b;--\0c", 8), .mailSubject = "=1+2", .messageId = "\xFF\xFE<id>"};
  std::vector<BatchEntry> batch{{RequestBytes(*tag), tag.get(), origin}};
  auto recorded = history->Record(batch);
  ASSERT_TRUE(recorded) << recorded.error().message;
  const auto machine = history->MachineRequests((*recorded)[0].id);
  ASSERT_TRUE(machine);
  ASSERT_EQ(machine->size(), 1u);
  // The stored record matches the original unit for unit, including the zero unit and the lone
  // surrogates.
  testsupport::ExpectSameRecord(*tag, *(*machine)[0].tag);
  EXPECT_EQ((*machine)[0].bytes, batch[0].bytes);
  // Looking up by the exact hostile texts finds the one request.
  const auto byName = history->CustomerRequests(tag->m_strName);
  ASSERT_TRUE(byName);
  EXPECT_EQ(byName->size(), 1u);
  const auto byCompany = history->CustomerRequests(tag->m_strCompany);
  ASSERT_TRUE(byCompany);
  EXPECT_EQ(byCompany->size(), 1u);
  // The origin keeps its characters; the zero byte and the bytes that are no UTF-8 are U+FFFD.
  const auto sightings = history->Sightings((*recorded)[0].id);
  ASSERT_TRUE(sightings);
  EXPECT_EQ((*sightings)[0].origin.file, "a'b;--\xEF\xBF\xBD" "c");
  EXPECT_EQ((*sightings)[0].origin.messageId, "\xEF\xBF\xBD\xEF\xBF\xBD<id>");
  // There is still one request, so the table the company text names is still there.
  EXPECT_EQ((*history->Counts()).requests, 1);
}

TEST_P(HistoryTable, CsvExportImportsAgainExactly) {
  auto history = Open();
  ASSERT_TRUE(history);
  auto a = MachineRecord("a");
  // The name starts with '=', holds a lone surrogate, and contains a comma, a double quote and a
  // newline.
  a->m_strName = CString(std::u16string{u'=', u'c', u'm', u'd', 0xD800, u',', u'"', u'\n'});
  a->m_strCompany = u"'quoted";
  auto b = MachineRecord("b");
  // A negative tag word starts with '-', one of the formula characters.
  b->m_nTagWord = -7;
  std::vector<BatchEntry> batch = Batch({a.get(), b.get()});
  batch[0].origin.mailSubject = "@SUM(A1)";
  batch[1].origin.mailFrom = "-2+3";
  ASSERT_TRUE(history->Record(batch));
  // Recording a again adds a third sighting of the same request.
  ASSERT_TRUE(history->Record(Batch({a.get()})));
  const auto csv = history->ExportCsv();
  ASSERT_TRUE(csv) << csv.error().message;
  // Formula characters neutralised, the quote before a quote doubled up, a record's exact form in hex.
  EXPECT_NE(csv->find(",\"'=cmd\xEF\xBF\xBD,\"\"\n\","), std::string::npos) << *csv;
  // A text that already starts with an apostrophe gets one more, so import can strip exactly one.
  EXPECT_NE(csv->find(",''quoted,"), std::string::npos);
  EXPECT_NE(csv->find(",'@SUM(A1),"), std::string::npos);
  EXPECT_NE(csv->find(",'-2+3,"), std::string::npos);
  EXPECT_NE(csv->find(",'-7,"), std::string::npos);
  // The request bytes appear as hex, which is how a record keeps its exact form through the CSV.
  EXPECT_NE(csv->find(Hex(batch[0].bytes)), std::string::npos);

  // Into a fresh history of the same kind, then again: the second import adds nothing.
  auto target = OpenHistory(FreshSpec());
  ASSERT_TRUE(target) << target.error().message;
  const auto added = (*target)->ImportCsv(*csv);
  ASSERT_TRUE(added) << added.error().message;
  // Three rows, one for each sighting.
  EXPECT_EQ(*added, 3);
  const auto exported = (*target)->ExportCsv();
  ASSERT_TRUE(exported);
  // Exporting the imported history gives the same text, byte for byte.
  EXPECT_EQ(*exported, *csv);
  const auto none = (*target)->ImportCsv(*csv);
  ASSERT_TRUE(none) << none.error().message;
  // A second import of the same CSV adds no rows.
  EXPECT_EQ(*none, 0);
  EXPECT_EQ(*(*target)->Counts(), (HistoryCounts{2, 3}));
  const auto machine = (*target)->CustomerRequests(a->m_strName);
  ASSERT_TRUE(machine);
  ASSERT_EQ(machine->size(), 1u);
  // The record is rebuilt from its hex bytes, so the lone surrogate survives even though the text
  // column shows U+FFFD.
  testsupport::ExpectSameRecord(*a, *(*machine)[0].tag);
}

TEST_P(HistoryTable, MalformedCsvIsRefusedAndNothingAdded) {
  auto history = Open();
  ASSERT_TRUE(history);
  auto a = MachineRecord("a");
  ASSERT_TRUE(history->Record(Batch({a.get()})));
  const std::string good = *history->ExportCsv();
  // The header is everything up to and including the first CRLF; the rest is the single data row.
  const std::string header = good.substr(0, good.find("\r\n") + 2);
  const std::string row = good.substr(header.size());
  // Each of these CSV texts is malformed in one way.
  const std::string cases[] = {
      "",                                           // no header
      "read at,file\r\n",                           // another header
      header + "\"unterminated\r\n",                // RFC 4180 broken
      header + row + "x" + row,                     // a row one cell too many after the good one
      header + row.substr(0, row.rfind(',')) + ",zz\r\n",  // a record that is no hexadecimal
      header + "2009-13-01T00:00:00.000000Z" + row.substr(row.find(',')),  // month 13
  };
  for (const std::string& csv : cases) {
    const auto imported = history->ImportCsv(csv);
    ASSERT_FALSE(imported) << csv;
    EXPECT_EQ(imported.error().kind, Kind::badInput) << imported.error().message;
  }
  // No refused import left anything behind.
  EXPECT_EQ(*history->Counts(), (HistoryCounts{1, 1}));
}

TEST_P(HistoryTable, TwoWritersRecordingTheSameBatchKeepOneRequestTwoSightings) {
  // The schema is created first, so the writers race over the batch and not over creating tables.
  ASSERT_TRUE(Open());  // made once, so the writers race over the batch, not the schema
  auto a = MachineRecord("a");
  auto b = MachineRecord("b");
  auto c = MachineRecord("c");
  const std::vector<BatchEntry> batch = Batch({a.get(), b.get(), c.get()});
  // The barrier makes both writers open before either records.
  std::barrier start(2);
  std::vector<std::string> errors(2);
  auto writer = [&](int n) {
    auto history = OpenHistory(spec_);
    start.arrive_and_wait();
    if (!history) {
      errors[n] = history.error().message;
      return;
    }
    const auto recorded = (*history)->Record(batch);
    if (!recorded) errors[n] = recorded.error().message;
  };
  std::thread first(writer, 0);
  std::thread second(writer, 1);
  first.join();
  second.join();
  // Neither writer failed, whether with a lock error or a duplicate error.
  EXPECT_EQ(errors, (std::vector<std::string>{"", ""}));
  auto history = Open();
  ASSERT_TRUE(history);
  // Three requests, each seen by both writers, give six sightings.
  EXPECT_EQ(*history->Counts(), (HistoryCounts{3, 6}));
  // A request with a sighting count other than 2 would give a row; no row gives "".
  EXPECT_EQ(Raw().Scalar("SELECT COUNT(*) FROM talvenor_sighting GROUP BY request_id HAVING COUNT(*) <> 2"), "");
}

TEST_P(HistoryTable, AnOlderSchemaIsUpgradedInPlace) {
  // Version 1 as it was made: no case-folded columns yet.
  auto tag = MachineRecord("old");
  tag->m_strName = u"ANN \u00C9";
  const std::vector<BYTE> bytes = RequestBytes(*tag);
  // The SHA-256 of the request bytes fills the unique bytes_hash column by which a request is
  // found again.
  const auto digest = Sha256(bytes);
  const std::string blob = sqlite() ? "BLOB" : "BYTEA";
  const std::string id = sqlite() ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
  const std::string integer = sqlite() ? "INTEGER" : "BIGINT";
  RawDatabase& raw = Raw();
  // Builds the version 1 tables by hand and inserts one request row. Of the anchors, only
  // mac_address is set, and first_read is 5.
  raw.Exec("CREATE TABLE talvenor_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
           "CREATE TABLE talvenor_request (id " + id + ", bytes_hash " + blob + " NOT NULL UNIQUE, bytes " + blob +
           " NOT NULL, record " + blob + " NOT NULL, first_read " + integer + " NOT NULL, name " + blob +
           " NOT NULL, company " + blob + " NOT NULL, cpu_serial " + blob + ", processor " + blob +
           ", mac_address " + blob + ", volume_serial " + blob + ");"
           "CREATE TABLE talvenor_sighting (id " + id + ", request_id " + integer +
           " NOT NULL REFERENCES talvenor_request (id), read_at " + integer + " NOT NULL, file TEXT NOT NULL,"
           " attachment TEXT NOT NULL, mail_from TEXT NOT NULL, mail_date TEXT NOT NULL, mail_subject TEXT NOT NULL,"
           " message_id TEXT NOT NULL);"
           "INSERT INTO talvenor_meta VALUES ('application', 'talvenor request history'), ('schema_version', '1');"
           "INSERT INTO talvenor_request (bytes_hash, bytes, record, first_read, name, company, mac_address) VALUES (" +
           raw.BytesLiteral({digest.begin(), digest.end()}) + ", " + raw.BytesLiteral(bytes) + ", " +
           raw.BytesLiteral(RecordBytes(*tag)) + ", 5, " + raw.BytesLiteral(UnitBytes(tag->m_strName)) + ", " +
           raw.BytesLiteral(UnitBytes(tag->m_strCompany)) + ", " + raw.BytesLiteral(UnitBytes(tag->m_strMacAddress)) +
           ");");
  // SQLite also needs the header values the history checks when it opens the file.
  if (sqlite()) raw.Exec("PRAGMA application_id = 1417037929; PRAGMA user_version = 1;");
  auto history = Open();
  ASSERT_TRUE(history);
  // A lower-case query finds the upper-case stored name only if the upgrade filled the case-folded
  // columns.
  const auto found = history->CustomerRequests(u"ann \u00E9");
  ASSERT_TRUE(found) << found.error().message;
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].bytes, bytes);
  // The upgrade raised schema_version to 2.
  EXPECT_EQ(raw.Scalar("SELECT value FROM talvenor_meta WHERE name = 'schema_version'"), "2");
  if (sqlite()) {
    EXPECT_EQ(raw.Scalar("PRAGMA user_version"), "2");
  }
  // The old row is still the same request.
  auto recorded = history->Record({{bytes, tag.get(), {}}});
  ASSERT_TRUE(recorded);
  EXPECT_FALSE((*recorded)[0].firstSeen);
}

// A database the history must refuse, made by raw SQL; each is refused with its kind and left as it was.
struct RefusedCase {
  const char* name;
  const char* sql;  // run on the empty database; "{HISTORY}" first makes a real history
  Kind kind;
  // Text that the error message must contain.
  const char* says;
};

const RefusedCase kRefused[] = {
    {"another application's tables", "CREATE TABLE customers (id INTEGER, name TEXT)", Kind::notOurs, "customers"},
    {"our table name, another application",
     "CREATE TABLE talvenor_meta (name TEXT, value TEXT); INSERT INTO talvenor_meta VALUES ('application', 'payroll')",
     Kind::notOurs, "payroll"},
    {"newer schema", "{HISTORY}UPDATE talvenor_meta SET value = '99' WHERE name = 'schema_version'",
     Kind::newerSchema, "99"},
    {"schema version no number", "{HISTORY}UPDATE talvenor_meta SET value = 'two' WHERE name = 'schema_version'",
     Kind::damaged, "two"},
    {"a table missing", "{HISTORY}DROP TABLE talvenor_sighting", Kind::damaged, "talvenor_sighting"},
};

TEST_P(HistoryTable, RefusesADatabaseNotOursOrDamagedOrNewerUnchanged) {
  for (const RefusedCase& c : kRefused) {
    SCOPED_TRACE(c.name);
    spec_ = FreshSpec();  // a fresh database for each case
    std::string sql = c.sql;
    // A sql string starting with "{HISTORY}" first gets a real history; substr(9) drops those nine
    // characters.
    if (sql.rfind("{HISTORY}", 0) == 0) {
      ASSERT_TRUE(Open());
      sql = sql.substr(9);
    }
    // Each case uses its own raw connection, because Raw stays bound to the first spec.
    auto raw = testsupport::OpenRaw(GetParam(), spec_);
    raw->Exec(sql);
    const std::string tables = sqlite() ? "SELECT group_concat(name) FROM sqlite_schema"
                                        : "SELECT string_agg(tablename, ',') FROM pg_tables WHERE schemaname = 'public'";
    const std::string before = raw->Scalar(tables);
    // PostgreSQL has no user_version, so the constant query keeps the check the same on both
    // backends.
    const std::string metaBefore = raw->Scalar(sqlite() ? "PRAGMA user_version" : "SELECT 0");
    auto history = OpenHistory(spec_);
    ASSERT_FALSE(history);
    EXPECT_EQ(history.error().kind, c.kind) << history.error().message;
    EXPECT_NE(history.error().message.find(c.says), std::string::npos) << history.error().message;
    // A refused open changed neither the tables nor the version.
    EXPECT_EQ(raw->Scalar(tables), before);
    EXPECT_EQ(raw->Scalar(sqlite() ? "PRAGMA user_version" : "SELECT 0"), metaBefore);
  }
}

TEST_P(HistoryTable, ABatchWaitingTooLongForALockIsRefusedWhole) {
  // The history waits at most 300 ms for a lock.
  auto history = Open({.waitMilliseconds = 300});
  ASSERT_TRUE(history);
  auto a = MachineRecord("a");
  ASSERT_TRUE(history->Record(Batch({a.get()})));
  auto holder = testsupport::OpenRaw(GetParam(), spec_);
  // The raw connection holds a lock on the request data until its ROLLBACK.
  holder->Exec(sqlite() ? "BEGIN EXCLUSIVE" : "BEGIN; LOCK TABLE talvenor_request IN ACCESS EXCLUSIVE MODE");
  auto b = MachineRecord("b");
  auto c = MachineRecord("c");
  const auto recorded = history->Record(Batch({b.get(), c.get()}));
  ASSERT_FALSE(recorded);
  // After the wait, the batch is refused with the locked error.
  EXPECT_EQ(recorded.error().kind, Kind::locked) << recorded.error().message;
  holder->Exec("ROLLBACK");
  // Neither b nor c was stored.
  EXPECT_EQ(*history->Counts(), (HistoryCounts{1, 1}));
  // Once the lock is gone the same history goes on.
  EXPECT_TRUE(history->Record(Batch({b.get(), c.get()})));
}

INSTANTIATE_TEST_SUITE_P(Databases, HistoryTable, ::testing::Values(Backend::sqlite, Backend::postgres),
                         testsupport::BackendName);

}  // namespace
