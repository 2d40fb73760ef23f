// talvenor-read --history as built, run on request files of our own writing, against
// SQLite and the test's PostgreSQL server alike: what each request is reported as, in
// every output, what the database then holds, the queries, and the databases refused.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_cryptic.h"
#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "tests/history/history_fixture.h"
#include "tests/history/postgres_server_posix.h"
#include "tests/tools/compare_pairs.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::Backend;
using testsupport::RecordItems;

namespace {

// status is the reader's exit code, or -1 when it did not exit normally or was killed; out and err
// hold its whole stdout and stderr.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads the file as bytes; a missing file gives an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on '\n' only, so CSV lines keep their trailing '\r', which the CSV checks below rely on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of a listing that the history added, in order.
std::vector<std::string> HistoryLines(const std::string& listing) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(listing)) {
    // rfind at position 0 is a prefix test, so "history:", "history request:", "history earlier:"
    // and the like are all kept.
    if (line.rfind("history", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// A time as the history prints it, for comparing lines whose times differ per run.
std::string WithoutTimes(const std::string& text) {
  // Matches only a UTC time with six fractional digits and a trailing Z; any other form of time
  // stays in the text.
  static const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[.][0-9]{6}Z");
  return std::regex_replace(text, time, "TIME");
}
// Takes the lines by value and replaces the times in each.
std::vector<std::string> WithoutTimes(std::vector<std::string> lines) {
  for (std::string& line : lines) line = WithoutTimes(line);
  return lines;
}

// The base machine of the compare's pairs, and the changes the history must see through.
RecordItems Base() { return {}; }
// Differs from Base in the adapter address and the name's letter case; the expected lines report
// only the adapter as changed.
RecordItems NewAdapter() {
  RecordItems items;
  items.mac = u"00-1A-2B-3C-4D-99";
  items.name = u"ADA ZEM\u00d6RA";
  return items;
}
// Built on NewAdapter, so it shares that MAC and the upper-case name; volume and operating system
// differ, and these are the changes reported since request 2.
RecordItems Reinstalled() {
  RecordItems items = NewAdapter();
  items.volume = u"1234567890";
  items.os = u"Windows NT/2000, v10.0.22631";
  return items;
}
// Differs from Base in processor, adapter, volume, name and company, so the history finds no
// earlier request for it.
RecordItems OtherMachine() {
  RecordItems items;
  items.processor = u"Original OEM Processor, P6 Family, Model 9, Stepping 2";
  items.mac = u"52-54-00-12-34-56";
  items.volume = u"777";
  items.name = u"Bo Other";
  items.company = u"Elsewhere GmbH";
  return items;
}

// Runs each test against the backend of the test parameter; folder_, spec_, FreshSpec, Raw and
// sqlite() come from HistoryTest, and spec_ is the database every Read passes.
class ReaderHistory : public testsupport::HistoryTest {
 protected:
  // Writes the record of items as a request file, enciphered with the installed key.
  std::string Request(const std::string& name, const RecordItems& items) {
    MachineTag tag;
    testsupport::FillRecord(tag, items);
    // Enciphered with the installed request key, as the built reader expects to decode it.
    ArchiveCryptic cipher(RequestKey::Load().value());
    const std::vector<BYTE> bytes = EncodeRequest(tag, cipher);
    const fs::path path = folder_.path() / name;
    // The temporary stream is written and closed in one statement, before the path is given to the
    // reader.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // Runs the built reader with args; one that does not end within a minute fails.
  Outcome Run(const std::vector<std::string>& args) {
    // Output goes to files rather than pipes, so a child writing much cannot block on a full pipe
    // while the parent only polls.
    const fs::path outPath = folder_.path() / ".stdout", errPath = folder_.path() / ".stderr";
    // The pointers refer into args, which the caller holds until Run returns.
    std::vector<const char*> argv{TALVENOR_READ_EXECUTABLE};
    for (const auto& a : args) argv.push_back(a.c_str());
    // execv needs the null terminator.
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      // In the child: stdout and stderr go to fresh, truncated files, so each run's output
      // replaces the last.
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // Exit 126 marks a failed redirection and 127 a failed execv; both reach the outcome as
      // those statuses.
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
      execv(argv[0], const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    Outcome outcome;
    int status = 0;
    bool ended = false;
    // Polls every 100 ms at most 600 times, one minute in all; pid > 0 skips the wait when fork
    // failed, leaving status -1.
    for (int tenths = 0; pid > 0 && tenths < 600 && !ended; ++tenths) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) usleep(100 * 1000);
    }
    // A reader still running is killed and reaped so no process outlives the test; status stays -1
    // because ended is false.
    if (pid > 0 && !ended) {
      ADD_FAILURE() << "the reader did not end";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    // Only a normal exit sets status; a death by signal leaves -1.
    if (ended && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    outcome.out = ReadAll(outPath);
    outcome.err = ReadAll(errPath);
    return outcome;
  }

  // Every Read puts "--history spec_" first, so assigning spec_ moves the later reads to another
  // database.
  Outcome Read(const std::vector<std::string>& args) {
    std::vector<std::string> all{"--history", spec_};
    all.insert(all.end(), args.begin(), args.end());
    return Run(all);
  }

  // Each JSON line of text checked against the shipped schema.
  void ExpectSchemaValid(const std::string& text) {
    // The text goes to a file for the Python checker; a non-zero exit fails the expectation and
    // prints the text.
    const fs::path lines = folder_.path() / "lines.json";
    std::ofstream(lines, std::ios::binary) << text;
    const std::string command = std::string(TALVENOR_PYTHON) + " " + TALVENOR_JSON_CHECK + " " +
                                TALVENOR_JSON_SCHEMA + " " + lines.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << text;
  }

  // The count comes back as the text of the scalar result, hence the comparisons with "4" rather
  // than 4.
  std::string Count(const char* table) { return Raw().Scalar(std::string("SELECT COUNT(*) FROM ") + table); }
};

TEST_P(ReaderHistory, ANewMachineThenItsChangedAdapterThenAnother) {
  const std::string base = Request("base.qrx", Base());
  const std::string adapter = Request("adapter.qrx", NewAdapter());
  const std::string other = Request("other.qrx", OtherMachine());
  const std::string reinstalled = Request("reinstalled.qrx", Reinstalled());
  // The first read of an empty history stores request 1 as a new machine.
  const Outcome first = Read({base});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(WithoutTimes(HistoryLines(first.out)),
            (std::vector<std::string>{"history: new machine", "history request: 1, first read TIME"}));
  // A listing as without the history, the history's lines after it.
  const Outcome plain = Run({base});
  // The history run's stdout must begin with exactly the plain run's stdout, so the history only
  // appends lines.
  EXPECT_EQ(first.out.substr(0, plain.out.size()), plain.out);

  // Three requests in one run: each is judged against every request stored before it, including
  // those stored earlier in the same run.
  const Outcome next = Read({adapter, other, reinstalled});
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(WithoutTimes(HistoryLines(next.out)),
            (std::vector<std::string>{
                "history: same machine as 1 earlier request",
                "history request: 2, first read TIME",
                "history earlier: request 1, first read TIME, name \"Ada Zem\xC3\xB6ra\", company \"Talvenor Ltd.\"",
                "history changed since request 1: adapter address",
                "history: new machine",
                "history request: 3, first read TIME",
                // The re-install shares the adapter of request 2 only: the rule keeps 2, not 1.
                "history: same machine as 1 earlier request",
                "history request: 4, first read TIME",
                "history earlier: request 2, first read TIME, name \"ADA ZEM\xC3\x96RA\", company \"Talvenor Ltd.\"",
                "history changed since request 2: operating-system line, volume serial number",
            }));
  // Four distinct requests, each read once, give four requests and four sightings.
  EXPECT_EQ(Count("talvenor_request"), "4");
  EXPECT_EQ(Count("talvenor_sighting"), "4");
}

TEST_P(ReaderHistory, TheSameBytesTwiceAreOneRequestSeenTwice) {
  const std::string base = Request("base.qrx", Base());
  // The same bytes under another name must be found as the same request, by content and not by
  // path.
  const std::string copy = folder_.path() / "copy of base.qrx";
  fs::copy_file(base, copy);
  const Outcome outcome = Read({base, copy});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(WithoutTimes(HistoryLines(outcome.out)),
            (std::vector<std::string>{"history: new machine", "history request: 1, first read TIME",
                                      "history: new machine", "history request: 1, first read TIME, read before"}));
  // A third read of base, now as JSON, reports it as seen before.
  const Outcome again = Read({"--json", base});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(json::parse(again.out)["history"]["first_seen"], false);
  // One request with three sightings: two from the first run and one from the --json run.
  EXPECT_EQ(Count("talvenor_request"), "1");
  EXPECT_EQ(Count("talvenor_sighting"), "3");
  // Each time with its file, as the machine's query gives it.
  const Outcome machine = Read({"--history-machine", "1", "--json"});
  ASSERT_EQ(machine.status, 0) << machine.err;
  const json read = json::parse(machine.out)["history"]["read"];
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0]["file"], base);
  EXPECT_EQ(read[1]["file"], copy);
  EXPECT_EQ(read[2]["file"], base);
  ExpectSchemaValid(machine.out);
}

TEST_P(ReaderHistory, EveryOutputCarriesTheReport) {
  const std::string base = Request("base.qrx", Base());
  const std::string adapter = Request("adapter.qrx", NewAdapter());
  // Stores base as request 1, so the adapter's request becomes 2 with exactly one earlier request.
  ASSERT_EQ(Read({base}).status, 0);
  const Outcome asJson = Read({"--json", adapter});
  ASSERT_EQ(asJson.status, 0) << asJson.err;
  ExpectSchemaValid(asJson.out);
  const json history = json::parse(asJson.out)["history"];
  EXPECT_EQ(history["request"], 2);
  EXPECT_EQ(history["first_seen"], true);
  EXPECT_EQ(history["verdict"], "same machine as 1 earlier request");
  ASSERT_EQ(history["earlier"].size(), 1u);
  EXPECT_EQ(history["earlier"][0]["request"], 1);
  EXPECT_EQ(history["earlier"][0]["name"], "Ada Zem\u00f6ra");
  EXPECT_EQ(history["earlier"][0]["company"], "Talvenor Ltd.");
  EXPECT_EQ(history["changed"], json::array({"adapter address"}));

  // --group prints one JSON line per file; the second line, the adapter's, still carries the
  // verdict.
  const Outcome grouped = Read({"--json", "--group", base, adapter});
  ASSERT_EQ(grouped.status, 0) << grouped.err;
  ExpectSchemaValid(grouped.out);
  const std::vector<std::string> groupLines = Lines(grouped.out);
  ASSERT_EQ(groupLines.size(), 2u);
  EXPECT_EQ(json::parse(groupLines[1])["history"]["verdict"], "same machine as 1 earlier request");

  // Both read again: the adapter's request still has the base's before it, the base none.
  const Outcome table = Read({"--table", "--sort", "origin", adapter, base});
  ASSERT_EQ(table.status, 0) << table.err;
  // The table shows only the day of the earlier first read: the first ten characters of the ISO
  // time, the YYYY-MM-DD part.
  const std::string day = history["earlier"][0]["first_read"].get<std::string>().substr(0, 10);
  // The cell joins the verdict, the earlier request's number, day, name and company in
  // parentheses, then the changes.
  const std::string cell = "same machine as 1 earlier request (1, " + day +
                           ", Ada Zem\xC3\xB6ra, Talvenor Ltd.); changed: adapter address";
  const std::vector<std::string> rows = Lines(table.out);
  ASSERT_EQ(rows.size(), 3u);
  // Row 0 is the header, whose last column is history.
  EXPECT_TRUE(rows[0].ends_with("  history")) << rows[0];
  EXPECT_TRUE(rows[1].find("/adapter.qrx ") != std::string::npos && rows[1].ends_with("  " + cell)) << rows[1];
  EXPECT_TRUE(rows[2].find("/base.qrx ") != std::string::npos && rows[2].ends_with("  new machine")) << rows[2];

  const Outcome csv = Read({"--csv", adapter});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> records = Lines(csv.out);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].ends_with(",notes,history\r")) << records[0];
  // The cell holds commas, so CSV quotes it; the check after this strips ",history\r", 9
  // characters, from the header and adds back "\r", so the plain run's header must be the same
  // without the history column.
  EXPECT_TRUE(records[1].ends_with(",\"" + cell + "\"\r")) << records[1];
  // Without --history, the rows are as they were: no history column.
  EXPECT_EQ(Lines(Run({"--csv", adapter}).out)[0], records[0].substr(0, records[0].size() - 9) + "\r");
}

TEST_P(ReaderHistory, QueriesByCustomerIgnoreCaseAndByMachineFollowTheRule) {
  const std::string base = Request("base.qrx", Base());
  const std::string adapter = Request("adapter.qrx", NewAdapter());
  const std::string other = Request("other.qrx", OtherMachine());
  ASSERT_EQ(Read({base, adapter, other}).status, 0);
  // Each case gives a search text and the request files expected from --history-customer, in
  // order.
  struct Case {
    const char* text;
    std::vector<std::string> files;
  };
  // Matching is on the whole name or company, ignoring letter case even for ö against Ö.
  const Case cases[] = {
      {"ada zem\xC3\xB6ra", {base, adapter}},  // 1. the name in either case, ö against Ö
      {"TALVENOR LTD.", {base, adapter}},      // 2. the company
      {"elsewhere gmbh", {other}},             // 3. another customer
      {"Ada", {}},                             // 4. a part of a name is no match
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome found = Read({"--history-customer", c.text, "--json"});
    ASSERT_EQ(found.status, 0) << found.err;
    std::vector<std::string> files;
    // Each JSON line is one found request, told apart here by its file.
    for (const std::string& line : Lines(found.out)) files.push_back(json::parse(line)["file"]);
    EXPECT_EQ(files, c.files);
    // Nothing found gives empty output, as in case 4, which the schema check is not run on.
    if (!found.out.empty()) ExpectSchemaValid(found.out);
  }
  // Without --json, the listing shows the request and each of its sightings with its file.
  const Outcome listing = Read({"--history-customer", "ELSEWHERE GMBH"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  EXPECT_EQ(WithoutTimes(HistoryLines(listing.out)),
            (std::vector<std::string>{"history request: 3, first read TIME",
                                      "history read: TIME, file \"" + other + "\""}));

  // Asking for request 2 also lists request 1, since the history ties the two to one machine.
  const Outcome machine = Read({"--history-machine", "2"});
  ASSERT_EQ(machine.status, 0) << machine.err;
  EXPECT_EQ(WithoutTimes(HistoryLines(machine.out)),
            (std::vector<std::string>{"history request: 1, first read TIME", "history read: TIME, file \"" + base + "\"",
                                      "history request: 2, first read TIME",
                                      "history read: TIME, file \"" + adapter + "\""}));
  // An unknown number is an error with status 1 and nothing on stdout; a malformed one is a usage
  // error with status 2.
  const Outcome unknown = Read({"--history-machine", "9"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "talvenor-read: the request history holds no request 9\n");
  const Outcome bad = Read({"--history-machine", "2x"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("is no request number"), std::string::npos) << bad.err;
}

TEST_P(ReaderHistory, TheExportImportsIntoAnotherHistoryAsItWas) {
  const std::string base = Request("base.qrx", Base());
  const std::string adapter = Request("adapter.qrx", NewAdapter());
  // base twice and the adapter once give two requests and three sightings, hence the three rows
  // imported below.
  ASSERT_EQ(Read({base, adapter, base}).status, 0);
  const Outcome exported = Read({"--history-export"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::vector<std::string> rows = Lines(exported.out);
  ASSERT_FALSE(rows.empty());
  // rfind at 0 is a prefix test: the export's header must start with these columns.
  EXPECT_EQ(rows[0].rfind("read at,file,attachment,mail from,mail date,mail subject,message id,", 0), 0u) << rows[0];
  const fs::path csv = folder_.path() / "history.csv";
  std::ofstream(csv, std::ios::binary) << exported.out;

  // FreshSpec points spec_ at a new, empty database, so the next Reads import into it.
  spec_ = FreshSpec();
  const Outcome imported = Read({"--history-import", csv.string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "history import: 3 rows added\n");
  // Exporting the imported history gives the same bytes as the first export.
  EXPECT_EQ(Read({"--history-export"}).out, exported.out);
  // Once more adds nothing; a file that is no export of ours adds nothing either.
  EXPECT_EQ(Read({"--history-import", csv.string()}).out, "history import: 0 rows added\n");
  const fs::path bogus = folder_.path() / "bogus.csv";
  // A CSV with a different header.
  std::ofstream(bogus, std::ios::binary) << "name,company\r\nAnn,Zemora\r\n";
  const Outcome refused = Read({"--history-import", bogus.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("not the history's header"), std::string::npos) << refused.err;
  // The refused import changed nothing in the history.
  EXPECT_EQ(Read({"--history-export"}).out, exported.out);
}

// A database the reader must refuse: made by raw SQL, then the reader run on it; each
// refused with its cause, exit status 1, nothing printed and nothing of it changed.
struct RefusedCase {
  // The label shown by SCOPED_TRACE.
  const char* what;
  const char* sql;  // "{HISTORY}" first: a real history made by the reader before
  // A fragment the reader's error message must contain.
  const char* says;
};

// The first case puts a foreign table into an empty database; the other two let the reader make a
// real history first, then alter it.
const RefusedCase kRefused[] = {
    {"another application's", "CREATE TABLE customers (id INTEGER, name TEXT)", "customers"},
    {"newer schema", "{HISTORY}UPDATE talvenor_meta SET value = '99' WHERE name = 'schema_version'",
     "newer than this program's"},
    {"damaged", "{HISTORY}DROP TABLE talvenor_sighting", "lacks its table talvenor_sighting"},
};

TEST_P(ReaderHistory, ARefusedDatabaseSaysWhyAndIsLeftAsItWas) {
  const std::string base = Request("base.qrx", Base());
  // Lists the table names, so the test can show that no refused run made or dropped a table; each
  // backend has its own catalog query.
  const std::string tables = sqlite() ? "SELECT group_concat(name) FROM sqlite_schema"
                                      : "SELECT string_agg(tablename, ',') FROM pg_tables WHERE schemaname = 'public'";
  for (const RefusedCase& c : kRefused) {
    SCOPED_TRACE(c.what);
    spec_ = FreshSpec();
    std::string sql = c.sql;
    // "{HISTORY}" is 9 characters, which substr(9) removes, leaving only the SQL to run.
    if (sql.rfind("{HISTORY}", 0) == 0) {
      ASSERT_EQ(Read({base}).status, 0);
      sql = sql.substr(9);
    }
    // A raw connection outside the reader, used to alter the database and to inspect it.
    auto raw = testsupport::OpenRaw(GetParam(), spec_);
    raw->Exec(sql);
    const std::string before = raw->Scalar(tables);
    // Every mode, reads and export alike, must refuse the same database in the same way.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{base}, {"--table", base}, {"--json", base}, {"--history-export"}}) {
      const Outcome outcome = Read(args);
      EXPECT_EQ(outcome.status, 1) << args[0];
      EXPECT_EQ(outcome.out, "") << args[0];
      EXPECT_NE(outcome.err.find("talvenor-read: the request history cannot be used: "), std::string::npos)
          << outcome.err;
      EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    }
    // Only the table names are compared, not their rows.
    EXPECT_EQ(raw->Scalar(tables), before);
  }
  // Held by another writer longer than the reader waits (5 seconds): locked, and no
  // request of the run kept.
  spec_ = FreshSpec();
  ASSERT_EQ(Read({base}).status, 0);
  auto holder = testsupport::OpenRaw(GetParam(), spec_);
  // SQLite takes an exclusive transaction and PostgreSQL an access-exclusive lock on the request
  // table; either keeps the reader waiting past its limit.
  holder->Exec(sqlite() ? "BEGIN EXCLUSIVE" : "BEGIN; LOCK TABLE talvenor_request IN ACCESS EXCLUSIVE MODE");
  const Outcome locked = Read({Request("other.qrx", OtherMachine())});
  // Rolled back only after the reader has ended, so the lock lasts the whole run.
  holder->Exec("ROLLBACK");
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.out, "");
  EXPECT_NE(locked.err.find("talvenor-read: the request history cannot be used: "), std::string::npos) << locked.err;
  // The locked run stored nothing: the table still holds only base's request.
  EXPECT_EQ(Count("talvenor_request"), "1");
}

// Each ReaderHistory test runs once for SQLite and once for PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Databases, ReaderHistory, ::testing::Values(Backend::sqlite, Backend::postgres),
                         testsupport::BackendName);

// The password of a connection string, or of PGPASSWORD, is in no output of the reader.
class ReaderHistoryPassword : public ::testing::Test {
 protected:
  // Makes a database owned by pwuser, and skips or fails like the other fixture when there is no
  // server.
  void SetUp() override {
    std::string reason;
    database_ = testsupport::FreshPostgresDatabase(reason, "pwuser");
    if (database_.empty()) {
      if (testsupport::PostgresRequired()) FAIL() << "TALVENOR_REQUIRE_POSTGRES=1 but: " << reason;
      GTEST_SKIP() << reason;
    }
  }
  std::string database_;
};

TEST_F(ReaderHistoryPassword, NeverShown) {
  testsupport::TempFolder folder{"history-password"};
  MachineTag tag;
  testsupport::FillRecord(tag, Base());
  ArchiveCryptic cipher(RequestKey::Load().value());
  const std::vector<BYTE> bytes = EncodeRequest(tag, cipher);
  const std::string request = (folder.path() / "base.qrx").string();
  std::ofstream(request, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
  const std::string socket = database_.substr(database_.find("host=") + 5, database_.find("&user") - database_.find("host=") - 5);
  const std::string name = database_.substr(14, database_.find('?') - 14);
  // Builds a shell command with each argument in single quotes and returns the exit status with
  // stdout and stderr joined, so the password search covers both.
  auto run = [&](const std::vector<std::string>& args) {
    const std::string out = (folder.path() / "out").string(), err = (folder.path() / "err").string();
    std::string command = TALVENOR_READ_EXECUTABLE;
    for (const std::string& a : args) command += " '" + a + "'";
    const int status = std::system((command + " >" + out + " 2>" + err).c_str());
    return std::make_pair(WEXITSTATUS(status), ReadAll(out) + ReadAll(err));
  };
  struct Case {
    const char* what;
    std::string spec;
    int status;
  };
  // Case 3 sets search_path to none through options, so the connection succeeds with the right
  // password but the database is then refused; the others fail at authentication or at connecting,
  // or run well.
  const Case cases[] = {
      {"1. the wrong password in the URI", "postgresql://pwuser:Wrong-Pw-9@/" + name + "?host=" + socket, 1},
      {"2. the right one, a good run", "postgresql://pwuser:Right-Pw-7@/" + name + "?host=" + socket, 0},
      {"3. the right one as a parameter, the database refused",
       "postgresql:///" + name + "?host=" + socket + "&user=pwuser&password=Right-Pw-7&options=-c%20search_path%3Dnone",
       1},
      {"4. no server there", "postgresql://pwuser:Right-Pw-7@/" + name + "?host=/nonexistent-folder", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each spec is tried in three modes: a listing, JSON, and export.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--history", c.spec, request}, {"--history", c.spec, "--json", request},
          {"--history", c.spec, "--history-export"}}) {
      const auto [status, text] = run(args);
      EXPECT_EQ(status, c.status) << text;
      // "Pw-" is common to both passwords, so an echo of either is caught.
      EXPECT_EQ(text.find("Pw-"), std::string::npos) << text;
    }
  }
  // From the environment: postgresql:// alone, PGPASSWORD wrong, then right.
  setenv("PGHOST", socket.c_str(), 1);
  setenv("PGUSER", "pwuser", 1);
  setenv("PGDATABASE", name.c_str(), 1);
  setenv("PGPASSWORD", "Wrong-Pw-9", 1);
  auto [wrongStatus, wrong] = run({"--history", "postgresql://", request});
  EXPECT_EQ(wrongStatus, 1) << wrong;
  // The failure still names the connection problem, without the password.
  EXPECT_NE(wrong.find("could not connect to PostgreSQL"), std::string::npos) << wrong;
  EXPECT_EQ(wrong.find("Pw-"), std::string::npos) << wrong;
  setenv("PGPASSWORD", "Right-Pw-7", 1);
  auto [rightStatus, right] = run({"--history", "postgresql://", request});
  EXPECT_EQ(rightStatus, 0) << right;
  EXPECT_NE(right.find("history: "), std::string::npos) << right;
  // This fixture has no TearDown, so the variables are cleared here at the end of the test.
  for (const char* variable : {"PGHOST", "PGUSER", "PGDATABASE", "PGPASSWORD"}) unsetenv(variable);
}

}  // namespace
