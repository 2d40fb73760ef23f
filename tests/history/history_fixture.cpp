/*
 * Supplies each backend-parameterised history test with its own empty database and a direct SQL
 * connection to it. SetUp takes a fresh spec: a numbered file in the temp folder for SQLite, or a
 * new server database for PostgreSQL. It skips or fails the test when no spec can be had. Open
 * builds the history on spec_, while Raw opens a second, independent connection to the same spec
 * through RawSqlite or RawPostgres the first time it is asked for. The remaining helpers build
 * seeded machine records and their request bytes, and compare two records item by item through the
 * record item table.
 */
#include "tests/history/history_fixture.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include "history/stored_form.h"
#include "tests/history/postgres_server_posix.h"

namespace testsupport {

namespace {

class RawSqlite final : public RawDatabase {
 public:
  explicit RawSqlite(const std::string& path) {
    // The connection may create the file, so raw SQL can prepare a database before any history
    // exists. The 5000 ms busy timeout makes raw statements wait for a history's lock instead of
    // failing at once with SQLITE_BUSY.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db_, 5000);
  }
  ~RawSqlite() override { sqlite3_close_v2(db_); }
  void Exec(const std::string& sql) override {
    char* error = nullptr;
    // SQLite allocates the error text; it is printed only when set and freed right after.
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }
  std::string Scalar(const std::string& sql) override {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    std::string value;
    // A null statement after a failed prepare, a result with no row, or a NULL first cell all
    // leave value empty, which is the "" the interface promises.
    if (statement && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return value;
  }
  // SQLite's blob literal form is X' followed by the hex digits of the bytes and a closing quote.
  std::string BytesLiteral(const std::vector<BYTE>& bytes) const override { return "X'" + Hex(bytes) + "'"; }

 private:
  sqlite3* db_ = nullptr;
};

class RawPostgres final : public RawDatabase {
 public:
  explicit RawPostgres(const std::string& spec) : conn_(PQconnectdb(spec.c_str())) {
    EXPECT_EQ(PQstatus(conn_), CONNECTION_OK) << PQerrorMessage(conn_);
    // Replaces libpq's default notice printer with a no-op, so server notices do not reach stderr
    // during tests.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  }
  ~RawPostgres() override { PQfinish(conn_); }
  void Exec(const std::string& sql) override {
    PGresult* result = PQexec(conn_, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    // Both statuses are accepted because sql may end in a SELECT. With several statements PQexec
    // reports only the last one's status.
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(conn_);
    PQclear(result);
  }
  std::string Scalar(const std::string& sql) override {
    PGresult* result = PQexec(conn_, sql.c_str());
    EXPECT_EQ(PQresultStatus(result), PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(conn_);
    std::string value;
    if (PQntuples(result) > 0 && !PQgetisnull(result, 0, 0)) value = PQgetvalue(result, 0, 0);
    PQclear(result);
    return value;
  }
  std::string BytesLiteral(const std::vector<BYTE>& bytes) const override {
    // PostgreSQL's hex bytea input form is '\x' followed by the digits; the backslash is doubled
    // only for C++.
    return "'\\x" + Hex(bytes) + "'::bytea";
  }

 private:
  PGconn* conn_;
};

}  // namespace

std::unique_ptr<RawDatabase> OpenRaw(Backend backend, const std::string& spec) {
  // Any backend other than sqlite is taken as PostgreSQL.
  if (backend == Backend::sqlite) return std::make_unique<RawSqlite>(spec);
  return std::make_unique<RawPostgres>(spec);
}

void HistoryTest::SetUp() {
  spec_ = FreshSpec();
  // Only the PostgreSQL path can give an empty spec. The second call is made only to obtain the
  // reason text for the skip or failure message.
  if (spec_.empty()) {
    std::string reason;
    FreshPostgresDatabase(reason);
    if (PostgresRequired()) FAIL() << "TALVENOR_REQUIRE_POSTGRES=1 but: " << reason;
    GTEST_SKIP() << reason;
  }
}

std::string HistoryTest::FreshSpec() {
  // Each call takes the next counter value, giving history-0.db, then history-1.db and so on, so
  // one test can ask for several empty databases.
  if (sqlite()) return (folder_.path() / ("history-" + std::to_string(files_++) + ".db")).string();
  std::string reason;
  return FreshPostgresDatabase(reason);
}

std::unique_ptr<History> HistoryTest::Open(HistoryOptions options) {
  auto history = OpenHistory(spec_, std::move(options));
  if (!history) {
    // This is a non-fatal failure. The null return lets the caller's ASSERT_TRUE(history) end the
    // test.
    ADD_FAILURE() << "could not open the history: " << history.error().message;
    return nullptr;
  }
  return std::move(*history);
}

RawDatabase& HistoryTest::Raw() {
  // The connection is opened on first use and kept, so it stays bound to whatever spec_ held at
  // that moment.
  if (!raw_) raw_ = OpenRaw(GetParam(), spec_);
  return *raw_;
}

std::unique_ptr<MachineTag> MachineRecord(const std::string& seed) {
  auto tag = std::make_unique<MachineTag>();
  const CString s = CString::FromUtf8(seed);
  // Every anchor text carries the seed, so records of different seeds share no anchor. For
  // example, seed "a" gives "serial-a" and "mac-a".
  tag->m_strCpuSerial = u"serial-" + s;
  tag->m_strProcessor = u"processor-" + s;
  tag->m_strMacAddress = u"mac-" + s;
  tag->m_strVolumeSerial = u"volume-" + s;
  tag->m_strName = u"Name " + s;
  tag->m_strCompany = u"Company " + s;
  tag->m_astrSystemInfo.Add(u"2.00 gigabytes Total Physical Memory, 1.20 gigabytes Avail. Physical Memory");
  tag->m_astrSystemInfo.Add(u"Linux, v6.1.0 Debian GNU/Linux 12 (bookworm)");
  // The third system line repeats the processor text.
  tag->m_astrSystemInfo.Add(tag->m_strProcessor);
  return tag;
}

std::vector<BYTE> RequestBytes(MachineTag& tag, const std::string& tail) {
  std::vector<BYTE> bytes = RecordBytes(tag);
  // Appending the tail changes the bytes and so the request identity, while the stored form at the
  // front stays that of tag.
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

void ExpectSameRecord(const MachineTag& expected, const MachineTag& actual) {
  // Each kRecordItems entry selects a field through a member pointer of its kind's type.
  // leadingByte items carry no field to compare.
  for (const RecordItem& item : kRecordItems) {
    switch (item.kind) {
      case RecordItemKind::leadingByte: break;
      case RecordItemKind::integer:
      case RecordItemKind::flag: EXPECT_EQ(expected.*item.number, actual.*item.number) << item.name; break;
      case RecordItemKind::text: EXPECT_TRUE(expected.*item.text == actual.*item.text) << item.name; break;
      case RecordItemKind::lines:
        EXPECT_TRUE((expected.*item.lines).data() == (actual.*item.lines).data()) << item.name;
        break;
    }
  }
}

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  // These strings become the suffixes of the instantiated test names.
  return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

}  // namespace testsupport
