/*
 * Covers history behaviour that needs POSIX processes, users and file modes. One test runs on both
 * backends: it kills a forked writer in the middle of a batch and checks that none of that batch
 * remains. The SQLite tests check several things: the modes of the database and its WAL files
 * under umask 0, what other users can open, refusal of symbolic links and of foreign or
 * non-database files, and a page cap that refuses a batch whole. Every Batch entry here carries
 * the same origin file name, f.qrx.
 */
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "history/history.h"
#include "tests/history/history_fixture.h"

using testsupport::Backend;
using testsupport::MachineRecord;
using testsupport::RequestBytes;
using Kind = HistoryError::Kind;

namespace {

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as bytes; a missing file gives "". Tests compare these strings to show a
  // refused open left a file byte for byte as it was.
  return {std::istreambuf_iterator<char>(in), {}};
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  // lstat reports the link itself rather than its target. The 07777 mask drops the file type and
  // keeps the permission, setuid, setgid and sticky bits.
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::vector<BatchEntry> Batch(const std::vector<MachineTag*>& tags) {
  std::vector<BatchEntry> batch;
  for (MachineTag* tag : tags) batch.push_back({RequestBytes(*tag), tag, Origin{.file = "f.qrx"}});
  return batch;
}

class HistoryProcess : public testsupport::HistoryTest {};

// A run killed inside its transaction: the batch is all there or none of it, and the
// database opens and records as before.
TEST_P(HistoryProcess, AKilledRunLeavesTheHistoryConsistent) {
  auto history = Open();
  ASSERT_TRUE(history);
  auto kept = MachineRecord("kept");
  ASSERT_TRUE(history->Record(Batch({kept.get()})));
  // The parent's history is closed before the fork, so the child opens its own connection instead
  // of inheriting an open one.
  history.reset();
  auto a = MachineRecord("a");
  auto b = MachineRecord("b");
  auto c = MachineRecord("c");
  // The batch is built before the fork, so the child and, later, the parent record exactly the
  // same bytes.
  const std::vector<BatchEntry> batch = Batch({a.get(), b.get(), c.get()});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto dying = OpenHistory(spec_, {.afterEachRequest = [](std::size_t i) {
                                // When the hook reports request 1, the child dies by SIGKILL
                                // inside the batch's transaction, with no chance to roll back or
                                // close anything.
                                if (i == 1) raise(SIGKILL);
                              }});
    if (dying) (void)(*dying)->Record(batch);
    // The distinct exit code makes a child that was never killed fail the SIGKILL check below.
    _exit(3);  // not reached when the batch got as far as its second request
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  history = Open();
  ASSERT_TRUE(history);
  // {1, 1}: only the record kept before the fork survives, with its one sighting; nothing of a, b
  // or c remains.
  EXPECT_EQ(*history->Counts(), (HistoryCounts{1, 1}));
  if (sqlite()) {
    // The SQLite file must pass its own consistency check after the abrupt death.
    EXPECT_EQ(Raw().Scalar("PRAGMA integrity_check"), "ok");
  }
  const auto recorded = history->Record(batch);
  ASSERT_TRUE(recorded) << recorded.error().message;
  // That a counts as first seen again proves the killed run stored none of it. Afterwards there
  // are four requests and four sightings.
  EXPECT_TRUE((*recorded)[0].firstSeen);
  EXPECT_EQ(*history->Counts(), (HistoryCounts{4, 4}));
}

INSTANTIATE_TEST_SUITE_P(Databases, HistoryProcess, ::testing::Values(Backend::sqlite, Backend::postgres),
                         testsupport::BackendName);

class SqliteHistory : public ::testing::Test {
 protected:
  testsupport::TempFolder folder_{"history-sqlite"};
  std::filesystem::path path_ = folder_.path() / "history.db";
};

TEST_F(SqliteHistory, IsMadePrivateWithItsJournalWhateverTheUmask) {
  // With umask 0, a file made with default permissions would be world-readable, so a 0600 result
  // can come only from the history setting the mode itself. The old umask is restored at once.
  const mode_t old = umask(0);
  auto history = OpenHistory(path_.string());
  umask(old);
  ASSERT_TRUE(history) << history.error().message;
  auto a = MachineRecord("a");
  ASSERT_TRUE((*history)->Record(Batch({a.get()})));
  EXPECT_EQ(ModeOf(path_), 0600u);
  // The write-ahead log and its index, there while the history is open, take the file's mode.
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::filesystem::path side = path_.string() + suffix;
    ASSERT_TRUE(std::filesystem::exists(side)) << side;
    EXPECT_EQ(ModeOf(side), 0600u) << side;
  }
  // A separate connection reads the journal mode, which a WAL database keeps in its file.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

// As root the file is made by an unprivileged user, then another one tries to read it.
TEST_F(SqliteHistory, NoOtherUserCanReadIt) {
  // Only root can switch to other users, so without root the test checks only the mode.
  if (geteuid() != 0) {
    // Without root there is no other user to be; the mode above is what keeps them out.
    auto history = OpenHistory(path_.string());
    ASSERT_TRUE(history);
    EXPECT_EQ(ModeOf(path_), 0600u);
    return;
  }
  // The folder is made world-writable so an unprivileged child can create the database inside it.
  ASSERT_EQ(chmod(folder_.path().c_str(), 0777), 0);
  // Runs body in a forked child as uid, with the gid set to the same number; the body's return
  // value becomes the child's exit code. A result of 10 means the switch failed, and 100 means the
  // child ended by a signal.
  auto as = [&](uid_t uid, auto body) {
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(uid) != 0 || setuid(uid) != 0) _exit(10);
      umask(0);
      _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  };
  // The first user creates the history with umask 0, so the file's owner and mode below come from
  // that child.
  EXPECT_EQ(as(65534, [&] { return OpenHistory(path_.string()) ? 0 : 1; }), 0);
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(as(65533, [&] {
              // A second user must get EACCES from a plain open of the file.
              const int fd = open(path_.c_str(), O_RDONLY);
              return fd < 0 && errno == EACCES ? 0 : 1;
            }),
            0);
  EXPECT_EQ(as(65533, [&] {
              auto other = OpenHistory(path_.string());
              // The history's own open must report cannotOpen for that user too.
              return !other && other.error().kind == Kind::cannotOpen ? 0 : 1;
            }),
            0);
}

TEST_F(SqliteHistory, RefusesASymbolicLinkAndLeavesWhatItPointsTo) {
  const std::filesystem::path real = folder_.path() / "real.db";
  // A real history is made first and its bytes kept, to show that the link case does not write
  // through to it.
  ASSERT_TRUE(OpenHistory(real.string()));
  const std::string before = FileBytes(real);
  struct Case {
    const char* name;
    std::filesystem::path target;
  };
  for (const Case& c : {Case{"to a history", real}, Case{"dangling", folder_.path() / "nowhere.db"}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    // path_ is replaced by a link in each case; remove does nothing when there is no file yet.
    std::filesystem::create_symlink(c.target, path_);
    const auto history = OpenHistory(path_.string());
    ASSERT_FALSE(history);
    EXPECT_EQ(history.error().kind, Kind::refusedPath);
    EXPECT_EQ(history.error().message, path_.string() + " is a symbolic link; a history is opened only at its own path");
  }
  // The dangling target was never created by following the link.
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "nowhere.db"));
  EXPECT_EQ(FileBytes(real), before);
}

TEST_F(SqliteHistory, RefusesAFileNotOursOrNoDatabaseUnchanged) {
  struct Case {
    const char* name;
    void (*make)(const std::filesystem::path&);
    Kind kind;
  };
  const Case cases[] = {
      {"no database",
       [](const std::filesystem::path& p) { std::ofstream(p, std::ios::binary) << std::string(8192, 'x'); },
       Kind::damaged},
      {"another application id",
       [](const std::filesystem::path& p) {
         // Here the history's meta table name is present but the application id is different, so
         // the history has to go by the id.
         sqlite3* db = nullptr;
         sqlite3_open(p.c_str(), &db);
         sqlite3_exec(db, "PRAGMA application_id = 1234; CREATE TABLE talvenor_meta (name, value)", nullptr, nullptr,
                      nullptr);
         sqlite3_close(db);
       },
       Kind::notOurs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    c.make(path_);
    // The snapshot is taken after the case made the file, so the comparison is with what the case
    // prepared.
    const std::string before = FileBytes(path_);
    const auto history = OpenHistory(path_.string());
    ASSERT_FALSE(history);
    EXPECT_EQ(history.error().kind, c.kind) << history.error().message;
    // The error message names the refused path.
    EXPECT_NE(history.error().message.find(path_.string()), std::string::npos) << history.error().message;
    EXPECT_EQ(FileBytes(path_), before);
    // No write-ahead log appears beside the refused file.
    EXPECT_FALSE(std::filesystem::exists(path_.string() + "-wal"));
  }
}

TEST_F(SqliteHistory, AFullFileRefusesTheBatchWhole) {
  {
    auto history = OpenHistory(path_.string());
    ASSERT_TRUE(history);
    auto a = MachineRecord("a");
    ASSERT_TRUE((*history)->Record(Batch({a.get()})));
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &statement, nullptr);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  const long long pages = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  // The cap allows only two pages more than the file now holds.
  auto history = OpenHistory(path_.string(), {.maxPageCount = pages + 2});
  ASSERT_TRUE(history) << history.error().message;
  auto b = MachineRecord("b");
  auto c = MachineRecord("c");
  std::vector<BatchEntry> batch = Batch({b.get(), c.get()});
  // Only entry c is enlarged, to 64 KiB. Since the batch is refused whole, b is absent too and the
  // counts stay {1, 1}.
  batch[1].bytes.resize(64 * 1024, 0x5A);  // more than two pages
  const auto recorded = (*history)->Record(batch);
  ASSERT_FALSE(recorded);
  EXPECT_EQ(recorded.error().kind, Kind::full) << recorded.error().message;
  EXPECT_EQ(*(*history)->Counts(), (HistoryCounts{1, 1}));
}

}  // namespace
