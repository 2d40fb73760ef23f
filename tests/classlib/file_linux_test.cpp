#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "classlib/cfile.h"
#include "classlib/cmemfile.h"
#include "classlib/file_name.h"
#include "classlib/file_system.h"
#include "classlib/posix/fileops_posix.h"
#include "tests/support/scoped_file_ops.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class TempDir : public ::testing::Test {
 protected:
  size_t EntryCount() const { return m_temp.EntryCount(); }
  CString Path(const std::string& name) const { return m_temp.Path(name); }
  testsupport::TempFolder m_temp{"file"};
  const fs::path dir = m_temp.path();
};

// Makes one chosen call fail with a chosen error, passing every other call through.
struct FailingOps : FileOps {
  enum Call { kWrite, kFsync, kClose, kRename, kOpen, kFchmod, kFchown, kReadlink } call;
  int failOn;  // 1 = the first such call
  int err;
  int seen = 0;
  FailingOps(Call c, int n, int e) : call(c), failOn(n), err(e) {}
  bool Hit(Call c) { return c == call && ++seen == failOn; }
  ssize_t Write(int fd, const void* d, size_t n) override {
    if (Hit(kWrite)) return errno = err, -1;
    return FileOps::Write(fd, d, n);
  }
  int Fsync(int fd) override {
    if (Hit(kFsync)) return errno = err, -1;
    return FileOps::Fsync(fd);
  }
  int Close(int fd) override {
    int r = FileOps::Close(fd);
    if (Hit(kClose)) return errno = err, -1;
    return r;
  }
  int Open(const char* path, int flags, mode_t mode) override {
    if (Hit(kOpen)) return errno = err, -1;
    return FileOps::Open(path, flags, mode);
  }
  // kOpen counts the opens that make or write a file, not the steps to its folder.
  int Openat(int dirfd, const char* name, int flags, mode_t mode) override {
    if ((flags & O_ACCMODE) != O_RDONLY && Hit(kOpen)) return errno = err, -1;
    return FileOps::Openat(dirfd, name, flags, mode);
  }
  int Renameat(int fromDir, const char* from, int toDir, const char* to) override {
    if (Hit(kRename)) return errno = err, -1;
    return FileOps::Renameat(fromDir, from, toDir, to);
  }
  ssize_t Readlinkat(int dirfd, const char* name, char* buffer, size_t size) override {
    if (Hit(kReadlink)) return errno = err, -1;
    return FileOps::Readlinkat(dirfd, name, buffer, size);
  }
  int Fchmod(int fd, mode_t mode) override {
    if (Hit(kFchmod)) return errno = err, -1;
    return FileOps::Fchmod(fd, mode);
  }
  int Fchown(int fd, uid_t owner, gid_t group) override {
    // failOn 0 fails every call: no change of owner or group is allowed at all
    if (call == kFchown && (failOn == 0 || ++seen == failOn)) return errno = err, -1;
    return FileOps::Fchown(fd, owner, group);
  }
};

TEST_F(TempDir, OpenRefusesPathsOfMaxPathCharactersOrMore) {
  // 1. a name that takes the full path to 259 characters opens, 2. one more does not.
  const std::string base = dir.string() + "/";
  const std::string fits = base + std::string(259 - base.size(), 'a');
  const std::string tooLong = fits + "a";
  CFile file;
  EXPECT_TRUE(file.Open(CString::FromUtf8(fits), CFile::modeCreate | CFile::modeWrite));
  file.Close();
  CFileException error;
  EXPECT_FALSE(file.Open(CString::FromUtf8(tooLong), CFile::modeCreate | CFile::modeWrite, &error));
  EXPECT_EQ(error.m_cause, CFileException::badPath);
  CReplaceFile replacing;
  EXPECT_FALSE(replacing.Open(CString::FromUtf8(tooLong), CFile::modeCreate | CFile::modeWrite));
  EXPECT_FALSE(fs::exists(tooLong));
}

// Linux itself takes longer paths; the README says where the limit comes from.
TEST(CFile, TheReadmeStatesThePathLimitAndItsReason) {
  std::ifstream in(std::string(TALVENOR_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(in);
  const std::string readme{std::istreambuf_iterator<char>(in), {}};
  const size_t begin = readme.find("\n## Writing a request without the dialog\n");
  ASSERT_NE(begin, std::string::npos);
  const std::string section = readme.substr(begin, readme.find("\n## ", begin + 1) - begin);
  EXPECT_NE(section.find("at most " + std::to_string(MAX_PATH - 1) + " characters"), std::string::npos);
  EXPECT_NE(section.find("`MAX_PATH`"), std::string::npos);
  EXPECT_NE(section.find("4,095"), std::string::npos);
}

TEST(CFile, AFullDeviceRaisesDiskFullWithThePath) {
  CFile file;
  ASSERT_TRUE(file.Open(u"/dev/full", CFile::modeWrite));
  try {
    file.Write("abc", 3);
    FAIL() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::diskFull);
    EXPECT_STREQ(e.what(), "Disk full while accessing /dev/full.");
  }
}

TEST_F(TempDir, OpenFailureRaisesNothingAndFillsTheError) {
  CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(Path("missing/r.qrx"), CFile::modeCreate | CFile::modeWrite, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(TempDir, ReplaceFileLeavesTheTargetAloneUntilClose) {
  const fs::path target = dir / "r.qrx";
  std::ofstream(target) << "old";
  CReplaceFile file;
  ASSERT_TRUE(file.Open(Path("r.qrx"), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
  file.Write("new contents", 12);
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(EntryCount(), 1u);  // the target; the temporary file has no name until Close
  file.Close();
  EXPECT_EQ(ReadAll(target), "new contents");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(TempDir, AbandonedReplaceFileLeavesNoTrace) {
  {
    CReplaceFile file;
    ASSERT_TRUE(file.Open(Path("r.qrx"), CFile::modeCreate | CFile::modeWrite));
    file.Write("partial", 7);
  }
  EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(TempDir, ReplaceFileFailuresKeepTheOldFileAndRemoveTheTemporary) {
  struct Case {
    FailingOps::Call call;
    int n;
    int err;
    int cause;
  } cases[] = {
      {FailingOps::kWrite, 1, ENOSPC, CFileException::diskFull},
      {FailingOps::kWrite, 2, EIO, CFileException::hardIO},
      {FailingOps::kFsync, 1, EIO, CFileException::hardIO},
      {FailingOps::kClose, 1, EIO, CFileException::hardIO},
      {FailingOps::kRename, 1, EACCES, CFileException::accessDenied},
  };
  const fs::path target = dir / "r.qrx";
  for (const auto& c : cases) {
    std::ofstream(target, std::ios::trunc) << "old";
    FailingOps ops(c.call, c.n, c.err);
    testsupport::ScopedFileOps scope(&ops);
    CReplaceFile file;
    ASSERT_TRUE(file.Open(Path("r.qrx"), CFile::modeCreate | CFile::modeWrite));
    try {
      file.Write("12345", 5);
      file.Write("67890", 5);
      file.Close();
      ADD_FAILURE() << "no exception for call " << c.call;
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, c.cause);
      EXPECT_EQ(e.m_strFileName.ToUtf8(), target.string());
    }
    file.Abort();
    EXPECT_EQ(ReadAll(target), "old") << "call " << c.call;
    EXPECT_EQ(EntryCount(), 1u) << "call " << c.call;
  }
}

TEST_F(TempDir, ReplaceFileRefusesFoldersAndMissingFolders) {
  fs::create_directory(dir / "sub");
  CReplaceFile file;
  EXPECT_FALSE(file.Open(Path("sub"), CFile::modeCreate | CFile::modeWrite));
  EXPECT_FALSE(file.Open(Path("nowhere/r.qrx"), CFile::modeCreate | CFile::modeWrite));
  EXPECT_FALSE(file.Open(Path("sub/"), CFile::modeCreate | CFile::modeWrite));
  EXPECT_EQ(EntryCount(), 1u);
  EXPECT_TRUE(fs::is_empty(dir / "sub"));
}

TEST_F(TempDir, NewFilesTakeTheUmask) {
  const mode_t old = ::umask(027);
  CReplaceFile file;
  ASSERT_TRUE(file.Open(Path("r.qrx"), CFile::modeCreate | CFile::modeWrite));
  file.Close();
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "r.qrx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

struct stat StatOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}

// Writes text through a CReplaceFile opened on path; gives what went wrong, or "".
std::string Replace(const CString& path, const std::string& text) {
  CReplaceFile file;
  CFileException error;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error)) {
    return "open failed: " + std::string(error.what());
  }
  try {
    file.Write(text.data(), static_cast<UINT>(text.size()));
    file.Close();
  } catch (const CFileException& e) {
    return e.what();
  }
  return "";
}

constexpr uid_t kNobody = 65534;
// Groups of no account, for files whose group only the test gives.
constexpr gid_t kGroupA = 54321;
constexpr gid_t kGroupB = 54322;

// Runs act in a child process, so that what it changes of the process (the working
// folder, the root, the user, the mounts) goes with it, and gives what act reported.
std::string InChild(const std::function<std::string()>& act) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    ::close(pipeFds[0]);
    const std::string result = act();
    if (!result.empty() && ::write(pipeFds[1], result.data(), result.size()) < 0) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string result;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the child process failed)";
  return result;
}

// Runs act in a child process as the unprivileged user nobody, with groups[0] as its
// group and all of groups as its supplementary groups, and gives what act reported
// ("" for success). Root passes the permission checks these cases are about.
std::string AsNobody(const std::vector<gid_t>& groups, const std::function<std::string()>& act) {
  return InChild([&]() -> std::string {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(groups[0]) != 0 || ::setuid(kNobody) != 0) {
      return "could not become nobody";
    }
    return act();
  });
}

// What a replacing write of text to path gives: "" when written, else the cause and
// the reason of the failed open or the message of the failed write.
std::string ReplaceWithReason(const std::string& path, const std::string& text) {
  CReplaceFile file;
  CFileException error;
  if (!file.Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite, &error)) {
    return "cause " + std::to_string(error.m_cause) + ": " + FileErrorText(static_cast<int>(error.m_lOsError));
  }
  try {
    file.Write(text.data(), static_cast<UINT>(text.size()));
    file.Close();
  } catch (const CFileException& e) {
    return e.what();
  }
  return "";
}

TEST_F(TempDir, ReplaceFileKeepsTheModeOfTheOldFile) {
  const mode_t oldMask = ::umask(022);
  for (mode_t mode : {0600, 0640, 0604, 0660, 0755}) {
    const fs::path target = dir / "r.qrx";
    std::ofstream(target, std::ios::trunc) << "old";
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    EXPECT_EQ(Replace(Path("r.qrx"), "new"), "");
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(StatOf(target).st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(EntryCount(), 1u);
  }
  ::umask(oldMask);
}

TEST_F(TempDir, ReplaceFileKeepsOwnerAndGroupWhereRootMaySetThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  const fs::path target = dir / "r.qrx";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chown(target.c_str(), kNobody, kGroupA), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  EXPECT_EQ(Replace(Path("r.qrx"), "new"), "");
  const struct stat st = StatOf(target);
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kGroupA);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(TempDir, AnUnprivilegedUserKeepsTheGroupAndModeButMayNotKeepAnotherOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "a user in two chosen groups is made from root only";
  // nobody, in groups A (its own) and B, rewrites a file of its own in group B and a
  // group-writable file of root's in group B.
  ASSERT_EQ(::chown(dir.c_str(), kNobody, kGroupA), 0);
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
  } cases[] = {{"own.qrx", kNobody, 0640}, {"roots.qrx", 0, 0660}};
  for (const Case& c : cases) {
    std::ofstream(dir / c.name) << "old";
    ASSERT_EQ(::chown((dir / c.name).c_str(), c.owner, kGroupB), 0);
    ASSERT_EQ(::chmod((dir / c.name).c_str(), c.mode), 0);
  }
  EXPECT_EQ(AsNobody({kGroupA, kGroupB},
                     [&] {
                       ::umask(022);
                       std::string result;
                       for (const Case& c : cases) result += Replace(Path(c.name), "new");
                       return result;
                     }),
            "");
  for (const Case& c : cases) {
    const struct stat st = StatOf(dir / c.name);
    EXPECT_EQ(ReadAll(dir / c.name), "new") << c.name;
    // root's file cannot be given to root by nobody: it is written in place.
    EXPECT_EQ(st.st_uid, c.owner) << c.name;
    EXPECT_EQ(st.st_gid, kGroupB) << c.name;
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
  }
  EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(TempDir, ReplaceFileFollowsSymbolicLinksAndKeepsThem) {
  fs::create_directory(dir / "sub");
  std::ofstream(dir / "real.qrx") << "old";
  fs::create_symlink("real.qrx", dir / "relative");
  fs::create_symlink(dir / "real.qrx", dir / "absolute");
  fs::create_symlink("sub/hop", dir / "chain");  // a relative link from the link's own folder...
  fs::create_symlink("../real.qrx", dir / "sub" / "hop");  // ...at every hop
  fs::create_symlink("sub/new.qrx", dir / "dangling");
  struct Case {
    const char* link;
    fs::path written;
  } cases[] = {
      {"relative", dir / "real.qrx"},
      {"absolute", dir / "real.qrx"},
      {"chain", dir / "real.qrx"},
      {"dangling", dir / "sub" / "new.qrx"},  // created where the link leads, as a write through it would
  };
  ASSERT_EQ(::chmod((dir / "real.qrx").c_str(), 0600), 0);
  for (const Case& c : cases) {
    const std::string text = std::string("written through ") + c.link;
    EXPECT_EQ(Replace(Path(c.link), text), "") << c.link;
    EXPECT_TRUE(fs::is_symlink(dir / c.link)) << c.link;
    EXPECT_EQ(ReadAll(c.written), text) << c.link;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.written))) << c.link;
  }
  EXPECT_EQ(StatOf(dir / "real.qrx").st_mode & 07777, 0600u);
  EXPECT_TRUE(fs::is_symlink(dir / "sub" / "hop"));
  EXPECT_EQ(EntryCount(), 6u);  // sub, real.qrx and the four links
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir / "sub"), {})), 2u);
}

TEST_F(TempDir, ReplaceFileRefusesALinkChainThatCannotBeFollowed) {
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  CReplaceFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(Path("loop1"), CFile::modeCreate | CFile::modeWrite, &error));
  EXPECT_EQ(error.m_lOsError, ELOOP);
  EXPECT_EQ(error.m_strFileName.ToUtf8(), (dir / "loop1").string());
  EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(TempDir, ReplaceFileWritesAFileWithOtherHardLinksInPlace) {
  const fs::path target = dir / "r.qrx";
  std::ofstream(target) << "old";
  fs::create_hard_link(target, dir / "other.qrx");
  const ino_t inode = StatOf(target).st_ino;
  EXPECT_EQ(Replace(Path("r.qrx"), "new"), "");
  EXPECT_EQ(ReadAll(dir / "other.qrx"), "new");
  EXPECT_EQ(StatOf(target).st_ino, inode);
  EXPECT_EQ(StatOf(target).st_nlink, 2u);
  EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(TempDir, ReplaceFileTakesNamesOfTheLongestLegalLength) {
  std::string name;
  for (int i = 0; i < 85; ++i) name += "\u4E2D";  // 255 bytes in UTF-8, 85 characters
  ASSERT_EQ(name.size(), 255u);
  for (const char* text : {"first", "second"}) {  // new, then existing
    EXPECT_EQ(Replace(Path(name), text), "");
    EXPECT_EQ(ReadAll(dir / name), text);
    EXPECT_EQ(EntryCount(), 1u);
  }
}

TEST_F(TempDir, AFolderThatRefusesNewFilesStillLetsAWritableFileBeWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up files of another user";
  // The folder is root's and nobody may not add to it; nobody owns the files in it.
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  for (const auto& [name, mode] : {std::pair{"r.qrx", 0640}, std::pair{"readonly.qrx", 0440}}) {
    std::ofstream(dir / name) << "old";
    ASSERT_EQ(::chown((dir / name).c_str(), kNobody, kGroupA), 0);
    ASSERT_EQ(::chmod((dir / name).c_str(), static_cast<mode_t>(mode)), 0);
  }
  const ino_t inode = StatOf(dir / "r.qrx").st_ino;
  EXPECT_EQ(AsNobody({kGroupA},
                     [&] {
                       return Replace(Path("r.qrx"), "new") + "|" + Replace(Path("readonly.qrx"), "new") + "|" +
                              Replace(Path("new.qrx"), "new");
                     }),
            "|open failed: Access to " + (dir / "readonly.qrx").string() + " was denied.|open failed: Access to " +
                (dir / "new.qrx").string() + " was denied.");
  EXPECT_EQ(ReadAll(dir / "r.qrx"), "new");
  EXPECT_EQ(StatOf(dir / "r.qrx").st_ino, inode);
  EXPECT_EQ(StatOf(dir / "r.qrx").st_mode & 07777, 0640u);
  EXPECT_EQ(ReadAll(dir / "readonly.qrx"), "old");
  EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(TempDir, ReplaceFileWritesInPlaceOnlyWhereANewFileCannotMatchTheOld) {
  struct Case {
    FailingOps::Call call;
    int n;
    int err;
    bool inPlace;
  } cases[] = {
      {FailingOps::kOpen, 1, EACCES, true},   // the folder refuses the temporary file
      {FailingOps::kOpen, 1, EPERM, true},    // likewise, for a folder that may not change
      {FailingOps::kFchmod, 1, EPERM, true},  // the new file cannot have the old mode
      {FailingOps::kFchown, 0, EPERM, false},  // owner and group are kept only where allowed
  };
  const fs::path target = dir / "r.qrx";
  for (const auto& c : cases) {
    std::ofstream(target, std::ios::trunc) << "old";
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const ino_t inode = StatOf(target).st_ino;
    FailingOps ops(c.call, c.n, c.err);
    testsupport::ScopedFileOps scope(&ops);
    EXPECT_EQ(Replace(Path("r.qrx"), "new"), "") << "call " << c.call;
    EXPECT_EQ(ReadAll(target), "new") << "call " << c.call;
    EXPECT_EQ(StatOf(target).st_ino == inode, c.inPlace) << "call " << c.call;
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0600u) << "call " << c.call;
    EXPECT_EQ(EntryCount(), 1u) << "call " << c.call;
  }
}

TEST_F(TempDir, ReplaceFileOpenFailuresKeepTheOldFile) {
  // No space for the temporary file, and a link that cannot be read.
  fs::create_symlink("r.qrx", dir / "link");
  struct Case {
    FailingOps::Call call;
    const char* name;
    int err;
  } cases[] = {{FailingOps::kOpen, "r.qrx", ENOSPC}, {FailingOps::kReadlink, "link", EIO}};
  for (const auto& c : cases) {
    std::ofstream(dir / "r.qrx", std::ios::trunc) << "old";
    FailingOps ops(c.call, 1, c.err);
    testsupport::ScopedFileOps scope(&ops);
    CReplaceFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(Path(c.name), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_lOsError, c.err);
    EXPECT_EQ(ReadAll(dir / "r.qrx"), "old");
    EXPECT_EQ(EntryCount(), 2u);
  }
}

// The order that makes a replacement durable: the new contents are on the disk and
// closed before the rename, and the folder is synced after it, so that a crash leaves
// either the old file or the whole new one under the name.
TEST_F(TempDir, ReplaceFileSyncsTheFileThenRenamesThenSyncsTheFolder) {
  struct Recorder : FileOps {
    std::vector<std::string> calls;
    int temporary = -1;
    int folder = -1;
    std::string Name(int fd) const { return fd == temporary ? "file" : fd == folder ? "folder" : "other"; }
    // Relative to a folder: the temporary file is named (O_EXCL) or unnamed
    // (O_TMPFILE, whose bits hold O_DIRECTORY's); the steps to the folder (O_PATH)
    // are none of these.
    int Openat(int dirfd, const char* name, int flags, mode_t mode) override {
      const int fd = FileOps::Openat(dirfd, name, flags, mode);
      if ((flags & O_TMPFILE) == O_TMPFILE || (flags & O_EXCL)) {
        temporary = fd;
      } else if ((flags & O_DIRECTORY) && !(flags & O_PATH)) {
        folder = fd;
      }
      return fd;
    }
    int Linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override {
      const int r = FileOps::Linkat(fromDir, from, toDir, to, flags);
      if (r == 0) calls.push_back("link");
      return r;
    }
    int Renameat(int fromDir, const char* from, int toDir, const char* to) override {
      calls.push_back("rename");
      return FileOps::Renameat(fromDir, from, toDir, to);
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
      if (calls.empty() || calls.back() != "write " + Name(fd)) calls.push_back("write " + Name(fd));
      return FileOps::Write(fd, data, size);
    }
    int Fsync(int fd) override {
      calls.push_back("fsync " + Name(fd));
      return FileOps::Fsync(fd);
    }
    int Close(int fd) override {
      // The handles kept for linking and renaming go last, after the folder's sync.
      if (Name(fd) == "other") return FileOps::Close(fd);
      calls.push_back("close " + Name(fd));
      // The number may come back for the next file opened.
      if (fd == temporary) temporary = -1;
      if (fd == folder) folder = -1;
      return FileOps::Close(fd);
    }
  };
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "over an old file" : "a new file");
    if (exists) std::ofstream(dir / "r.qrx") << "old";
    Recorder ops;
    {
      testsupport::ScopedFileOps scope(&ops);
      EXPECT_EQ(Replace(Path("r.qrx"), std::string(250, 'x')), "");
    }
    // An unnamed temporary file is linked in only when complete: under the target's
    // name where there is none yet, else under a temporary name just before the rename.
    const std::vector<std::string> expected =
        exists ? std::vector<std::string>{"write file", "fsync file",   "close file",  "link",
                                          "rename",     "fsync folder", "close folder"}
               : std::vector<std::string>{"write file", "fsync file", "close file", "link", "fsync folder",
                                          "close folder"};
    EXPECT_EQ(ops.calls, expected);
    EXPECT_EQ(ReadAll(dir / "r.qrx"), std::string(250, 'x'));
  }
}

// A link in a sticky folder that anyone may write (such as /tmp) is followed only where
// the kernel would follow it: a link of this user's own or of the folder's owner. The
// owners are scripted here, so the rule is checked for any user.
TEST_F(TempDir, ReplaceFileFollowsALinkInASharedFolderOnlyAsTheKernelWould) {
  struct ScriptedOwners : FileOps {
    std::string folder;      // the folder whose mode and owner are scripted
    mode_t folderMode = 0;
    uid_t folderOwner = 0;
    uid_t linkOwner = 0;     // the owner of every link
    int Stat(const char* path, struct stat* st) override {
      const int r = FileOps::Stat(path, st);
      if (r == 0 && fs::path(path) == fs::path(folder)) {
        st->st_mode = S_IFDIR | folderMode;
        st->st_uid = folderOwner;
      }
      return r;
    }
    int Lstat(const char* path, struct stat* st) override {
      const int r = FileOps::Lstat(path, st);
      if (r == 0 && S_ISLNK(st->st_mode)) st->st_uid = linkOwner;
      return r;
    }
  };
  const uid_t me = ::geteuid();
  const uid_t other = me + 1000;
  const uid_t third = me + 2000;
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"another user's link in a sticky folder anyone may write", 01777, other, third, false},
      {"another user's link in a sticky folder of this user's", 01777, me, other, false},
      {"this user's own link there", 01777, other, me, true},
      {"the folder owner's link there", 01777, other, other, true},
      {"another user's link in a folder anyone may write, not sticky", 0777, other, third, true},
      {"another user's link in a sticky folder only its group may write", 01775, other, third, true},
  };
  fs::create_directory(dir / "shared");
  std::ofstream(dir / "mine.qrx") << "mine";
  fs::create_symlink(dir / "mine.qrx", dir / "shared" / "r.qrx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir / "mine.qrx", std::ios::trunc) << "mine";
    ScriptedOwners ops;
    ops.folder = (dir / "shared").string() + "/";
    ops.folderMode = c.folderMode;
    ops.folderOwner = c.folderOwner;
    ops.linkOwner = c.linkOwner;
    testsupport::ScopedFileOps scope(&ops);
    CReplaceFile file;
    CFileException error;
    const BOOL opened = file.Open(Path("shared/r.qrx"), CFile::modeCreate | CFile::modeWrite, &error);
    EXPECT_EQ(opened, c.followed ? TRUE : FALSE);
    if (opened) {
      file.Write("new", 3);
      file.Close();
    } else {
      EXPECT_EQ(error.m_cause, CFileException::accessDenied);
      EXPECT_EQ(error.m_lOsError, EACCES);
    }
    EXPECT_EQ(ReadAll(dir / "mine.qrx"), c.followed ? "new" : "mine");
    EXPECT_TRUE(fs::is_symlink(dir / "shared" / "r.qrx"));
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir / "shared"), {})), 1u);
  }
}

// The same with real owners: a link planted in a sticky folder by another user, as
// root and as an unprivileged user.
TEST_F(TempDir, ALinkPlantedByAnotherUserInASharedFolderIsNotWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users are made from root only";
  constexpr uid_t kThirdUser = 54323;
  fs::create_directory(dir / "shared");
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  fs::create_directory(dir / "home");
  ASSERT_EQ(::chown((dir / "home").c_str(), kNobody, kNobody), 0);
  struct Case {
    const char* what;
    uid_t linkOwner;
    bool asNobody;
    bool followed;
  } cases[] = {
      {"nobody's link, root writing", kNobody, false, false},
      {"root's own link, root writing", 0, false, true},
      {"a third user's link, nobody writing", kThirdUser, true, false},
      {"nobody's own link, nobody writing", kNobody, true, true},
      {"the folder owner's link, nobody writing", 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path victim = dir / "home" / "victim.qrx";
    const fs::path link = dir / "shared" / "ZEMRequest.qrx";
    std::ofstream(victim, std::ios::trunc) << "the user's own file";
    ASSERT_EQ(::chown(victim.c_str(), kNobody, kNobody), 0);
    fs::remove(link);
    fs::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    const std::string result =
        c.asNobody ? AsNobody({kNobody}, [&] { return Replace(Path("shared/ZEMRequest.qrx"), "request"); })
                   : Replace(Path("shared/ZEMRequest.qrx"), "request");
    EXPECT_EQ(result.empty(), c.followed) << result;
    if (!c.followed) {
      EXPECT_NE(result.find("open failed: Access to"), std::string::npos) << result;
    }
    EXPECT_EQ(ReadAll(victim), c.followed ? "request" : "the user's own file");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir / "shared"), {})), 1u);
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir / "home"), {})), 1u);
  }
}

// The bytes of a file's extended attribute name, or nullopt when it has none.
std::optional<std::string> Attribute(const fs::path& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (n < 0) return std::nullopt;
  value.resize(static_cast<size_t>(n));
  return value;
}

bool Shell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

constexpr const char* kAccessAcl = "system.posix_acl_access";

// A request with an access ACL (and other extended attributes) keeps them when it is
// written over: the owning group must not gain what the ACL's mask gave only to named
// users.
TEST_F(TempDir, ReplaceFileCarriesTheAccessAclAndOtherAttributes) {
  const fs::path target = dir / "r.qrx";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  // Named user nobody may read; the owning group may not, although the mode shows the
  // mask's read bit in the group's place (0640).
  if (!Shell("setfacl -m u:nobody:r,g::- " + target.string())) {
    GTEST_SKIP() << "setfacl (package acl) is missing or " << dir << " has no ACLs";
  }
  ASSERT_EQ(StatOf(target).st_mode & 07777, 0640u);
  const std::optional<std::string> acl = Attribute(target, kAccessAcl);
  ASSERT_TRUE(acl);
  const bool userAttributes = ::setxattr(target.c_str(), "user.talvenor.note", "kept", 4, 0) == 0;
  const ino_t inode = StatOf(target).st_ino;

  EXPECT_EQ(Replace(Path("r.qrx"), "new"), "");
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_NE(StatOf(target).st_ino, inode);  // a new file, renamed into place
  EXPECT_EQ(Attribute(target, kAccessAcl), acl);
  EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
  if (userAttributes) {
    EXPECT_EQ(Attribute(target, "user.talvenor.note"), std::optional<std::string>("kept"));
  }
  EXPECT_EQ(EntryCount(), 1u);
}

// A new file takes the folder's default ACL; where the old file had none, the new one
// must not have one either.
TEST_F(TempDir, ReplaceFileAddsNoAclThatTheOldFileLacked) {
  const fs::path target = dir / "r.qrx";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  if (!Shell("setfacl -d -m u:nobody:rw " + dir.string())) {
    GTEST_SKIP() << "setfacl (package acl) is missing or " << dir << " has no ACLs";
  }
  ASSERT_FALSE(Attribute(target, kAccessAcl));
  EXPECT_EQ(Replace(Path("r.qrx"), "new"), "");
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_FALSE(Attribute(target, kAccessAcl));
  EXPECT_EQ(StatOf(target).st_mode & 07777, 0600u);
}

// Where an attribute cannot be given to a new file, the old one is written in place
// and keeps all of them.
TEST_F(TempDir, ReplaceFileWritesInPlaceWhereAnAttributeCannotBeCarried) {
  struct RefusingAttributes : FileOps {
    int Fsetxattr(int, const char*, const void*, size_t, int) override { return errno = EPERM, -1; }
  };
  const fs::path target = dir / "r.qrx";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  if (!Shell("setfacl -m u:nobody:r,g::- " + target.string())) {
    GTEST_SKIP() << "setfacl (package acl) is missing or " << dir << " has no ACLs";
  }
  const std::optional<std::string> acl = Attribute(target, kAccessAcl);
  const ino_t inode = StatOf(target).st_ino;
  RefusingAttributes ops;
  {
    testsupport::ScopedFileOps scope(&ops);
    EXPECT_EQ(Replace(Path("r.qrx"), "new"), "");
  }
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(StatOf(target).st_ino, inode);
  EXPECT_EQ(Attribute(target, kAccessAcl), acl);
  EXPECT_EQ(EntryCount(), 1u);
}

// A folder link earlier in the path counts as the last part does: planted in a
// sticky shared folder by another user, it is not followed, for root and for an
// unprivileged user alike.
TEST_F(TempDir, AFolderLinkPlantedEarlierInThePathIsNotWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users are made from root only";
  constexpr uid_t kThirdUser = 54323;
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  fs::create_directory(dir / "shared");
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  fs::create_directory(dir / "home");
  ASSERT_EQ(::chown((dir / "home").c_str(), kNobody, kNobody), 0);
  struct Case {
    const char* what;
    uid_t linkOwner;
    bool asNobody;
    bool followed;
  } cases[] = {
      {"nobody's folder link, root writing", kNobody, false, false},
      {"a third user's folder link, nobody writing", kThirdUser, true, false},
      {"nobody's own folder link, nobody writing", kNobody, true, true},
      {"the folder owner's folder link, root writing", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path victim = dir / "home" / "r.qrx";
    std::ofstream(victim, std::ios::trunc) << "the user's own file";
    ASSERT_EQ(::chown(victim.c_str(), kNobody, kNobody), 0);
    const fs::path link = dir / "shared" / "sub";
    fs::remove(link);
    fs::create_symlink(dir / "home", link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    const std::string result = c.asNobody ? AsNobody({kNobody}, [&] { return Replace(Path("shared/sub/r.qrx"), "request"); })
                                          : Replace(Path("shared/sub/r.qrx"), "request");
    EXPECT_EQ(result.empty(), c.followed) << result;
    if (!c.followed) {
      EXPECT_EQ(result, "open failed: Access to " + (dir / "shared" / "sub" / "r.qrx").string() + " was denied.");
    }
    EXPECT_EQ(ReadAll(victim), c.followed ? "request" : "the user's own file");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir / "home"), {})), 1u);
  }
}

// A user who may change the shared folder swaps a link to a file only root may write
// in and out of the target's place, as fast as the kernel lets it, while root writes
// the target (a file with two names, so it is written in place) again and again. The
// root-only file is never reached: no link is opened, and the file opened is the one
// that was checked.
TEST_F(TempDir, ASwappingUserNeverSteersTheWriteToAnotherFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "the swapping user is made from root only";
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  const fs::path secret = dir / "secret";
  std::ofstream(secret) << "root only";
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  const fs::path shared = dir / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const fs::path target = shared / "r.qrx";
  const fs::path decoy = shared / "decoy";
  // The swapping user's own files: the target, its second name and the link.
  ASSERT_EQ(AsNobody({kNobody},
                     [&] {
                       std::ofstream(target) << "old";
                       if (::chmod(target.c_str(), 0666) != 0 || ::link(target.c_str(), (shared / "r2").c_str()) != 0 ||
                           ::symlink(secret.c_str(), decoy.c_str()) != 0) {
                         return std::string("set-up failed");
                       }
                       return std::string();
                     }),
            "");
  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
    for (int i = 0; i < 2000000; ++i) {
      ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE);
    }
    ::_exit(0);
  }
  int written = 0;
  for (int round = 0; round < 3000; ++round) {
    if (Replace(Path("shared/r.qrx"), "request").empty()) ++written;
    ASSERT_EQ(ReadAll(secret), "root only") << "round " << round;
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  EXPECT_EQ(ReadAll(secret), "root only");
  EXPECT_EQ(StatOf(secret).st_mode & 07777, 0600u);
  EXPECT_GT(written, 0) << "the target was never written while the links were swapped";
}

// Who may read a request never changes: a file whose owner or group this process may
// not give a new file is written where it lies, keeping both, as is a file of another
// user's in a sticky folder, which the rename could not replace.
TEST_F(TempDir, AFileWhoseOwnerANewFileCannotTakeIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of other users are made from root only";
  // root, where a change of owner is refused (a file system that has no owners to give).
  {
    const fs::path target = dir / "nobodys.qrx";
    std::ofstream(target) << "old";
    ASSERT_EQ(::chown(target.c_str(), kNobody, kGroupA), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const ino_t inode = StatOf(target).st_ino;
    FailingOps ops(FailingOps::kFchown, 0, EPERM);
    testsupport::ScopedFileOps scope(&ops);
    EXPECT_EQ(Replace(Path("nobodys.qrx"), "new"), "");
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(StatOf(target).st_ino, inode);
    EXPECT_EQ(StatOf(target).st_uid, kNobody);
    EXPECT_EQ(StatOf(target).st_gid, kGroupA);
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
  }
  // nobody, rewriting root's file that anyone may write, in a sticky shared folder.
  ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
  const fs::path target = dir / "r.qrx";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  const ino_t inode = StatOf(target).st_ino;
  EXPECT_EQ(AsNobody({kNobody}, [&] { return Replace(Path("r.qrx"), "new"); }), "");
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(StatOf(target).st_ino, inode);
  EXPECT_EQ(StatOf(target).st_uid, 0u);
  EXPECT_EQ(StatOf(target).st_mode & 07777, 0666u);
  EXPECT_EQ(EntryCount(), 2u);
}

// What the open failure says names the real cause, not "Permission denied".
TEST_F(TempDir, ATargetThatCannotBeWrittenSaysWhy) {
  struct ReadOnlySystem : FileOps {
    int Access(const char*, int) override { return errno = EROFS, -1; }
  };
  ASSERT_EQ(::mkfifo((dir / "fifo.qrx").c_str(), 0666), 0);
  std::ofstream(dir / "r.qrx") << "old";
  const std::string device = TALVENOR_NULL_DEVICE;
  struct Case {
    std::string path;
    std::string reason;
    bool readOnly = false;
  } cases[] = {
      {(dir / "fifo.qrx").string(), "it is a FIFO, not a regular file"},
      {device, "it is a device, not a regular file"},
      {(dir / "r.qrx").string(), std::strerror(EROFS), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ReadOnlySystem readOnly;
    std::optional<testsupport::ScopedFileOps> scope;
    if (c.readOnly) scope.emplace(&readOnly);
    CReplaceFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(CString::FromUtf8(c.path), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_EQ(FileErrorText(error.m_lOsError), c.reason);
  }
  EXPECT_EQ(ReadAll(dir / "r.qrx"), "old");
  EXPECT_EQ(EntryCount(), 2u);
  // An immutable file (root may set the flag, and even root may not write it then).
  if (::geteuid() == 0 && Shell("chattr +i " + (dir / "r.qrx").string())) {
    CReplaceFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(Path("r.qrx"), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(FileErrorText(error.m_lOsError), "the file is immutable (chattr +i)");
    Shell("chattr -i " + (dir / "r.qrx").string());
    EXPECT_EQ(ReadAll(dir / "r.qrx"), "old");
  }
}

// A relative target lands in the working folder whose bytes are not UTF-8, never in
// the folder whose name is their look-alike with U+FFFD.
TEST_F(TempDir, ARelativeTargetLandsInAWorkingFolderWhoseNameIsNotUtf8) {
  const fs::path real = dir / std::string("caf\xe9");
  const fs::path lookAlike = dir / std::string("caf\xef\xbf\xbd");
  fs::create_directory(real);
  fs::create_directory(lookAlike);
  const fs::path before = fs::current_path();
  fs::current_path(real);
  const std::string result = Replace(u"r.qrx", "request");
  const CString full = CFile::FullPath(u"r.qrx");
  fs::current_path(before);
  EXPECT_EQ(result, "");
  EXPECT_EQ(ReadAll(real / "r.qrx"), "request");
  EXPECT_TRUE(fs::is_empty(lookAlike));
  EXPECT_EQ(EncodeFileName(full.str()), (real / "r.qrx").string());
}

// A relative target whose working folder has no full path (getcwd fails) is taken
// from the working folder, as the system's own open takes it, or refused with the
// cause; never walked from the root, where it would lose its first character.
TEST_F(TempDir, ARelativeTargetWithoutAFullPathIsTakenFromTheWorkingFolder) {
  const std::string name = "xtalvenor-walk-test.qrx";
  const fs::path misplaced = fs::path("/") / name.substr(1);
  ASSERT_FALSE(fs::exists(misplaced)) << misplaced << " is there before the test";
  const fs::path before = fs::current_path();
  const fs::path work = dir / "work";
  fs::create_directory(work);
  fs::path base;  // where the case makes its folders: the test's own, or nobody's
  struct Case {
    const char* what;
    std::function<std::string()> enter;  // makes the working folder; "" when done
    std::string expected;                // from ReplaceWithReason
    bool rootOnly;
  } cases[] = {
      {"1. removed",
       [&]() -> std::string {
         const fs::path gone = base / "gone";
         return ::mkdir(gone.c_str(), 0700) == 0 && ::chdir(gone.c_str()) == 0 && ::rmdir(gone.c_str()) == 0
                    ? ""
                    : std::strerror(errno);
       },
       "cause " + std::to_string(CFileException::fileNotFound) + ": the working folder no longer exists", false},
      {"2. longer than PATH_MAX",
       [&]() -> std::string {
         if (::chdir(base.c_str()) != 0) return std::strerror(errno);
         const std::string part(200, 'd');
         for (size_t length = base.string().size(); length <= PATH_MAX; length += part.size() + 1) {
           if (::mkdir(part.c_str(), 0700) != 0 || ::chdir(part.c_str()) != 0) return std::strerror(errno);
         }
         return "";
       },
       "cause " + std::to_string(CFileException::badPath) + ": " + std::strerror(ENAMETOOLONG), false},
      {"3. outside the process's root",
       [&]() -> std::string {
         fs::create_directory(dir / "jail");
         return ::chdir(work.c_str()) == 0 && ::chroot((dir / "jail").c_str()) == 0 ? "" : std::strerror(errno);
       },
       "", true},
  };
  const auto removeDeepFolders = [](const fs::path& from) {
    // Their full paths are too long for std::filesystem: removed from the bottom up.
    const std::string part(200, 'd');
    size_t depth = 0;
    for (fs::path at = from / part; fs::exists(at) && ::chdir(at.c_str()) == 0; at = part) ++depth;
    for (; depth > 0; --depth) ASSERT_TRUE(::chdir("..") == 0 && ::rmdir(part.c_str()) == 0);
  };
  // The unprivileged user meets the same: the root is where a misplaced write would
  // harm most, but nobody's request must not go astray either.
  for (const bool asNobody : {false, true}) {
    if (asNobody && ::geteuid() != 0) {
      std::cout << "[  SKIPPED ] the cases as nobody: only root may become nobody\n";
      continue;
    }
    base = asNobody ? dir / "nobody" : dir;
    if (asNobody) {
      fs::create_directory(base);
      ASSERT_EQ(::chown(base.c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (asNobody ? ", as nobody" : ""));
      if (c.rootOnly && (asNobody || ::geteuid() != 0)) {
        if (!asNobody) std::cout << "[  SKIPPED ] " << c.what << ": only root may change its root folder\n";
        continue;
      }
      const auto act = [&]() -> std::string {
        const std::string entered = c.enter();
        if (!entered.empty()) return "could not make the working folder: " + entered;
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) return std::string("getcwd worked: ") + cwd;
        return ReplaceWithReason(name, "request");
      };
      EXPECT_EQ(asNobody ? AsNobody({kNobody}, act) : InChild(act), c.expected);
      if (fs::exists(misplaced)) {
        ADD_FAILURE() << "written to " << misplaced;
        fs::remove(misplaced);
      }
      EXPECT_FALSE(fs::exists(dir / "jail" / name.substr(1)));
    }
    removeDeepFolders(base);
  }
  EXPECT_EQ(ReadAll(work / name), ::geteuid() == 0 ? "request" : "");
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(work), {})), ::geteuid() == 0 ? 1u : 0u);
  fs::current_path(before);
}

// What the open file fd holds now, read from its start; "(unreadable)" when it cannot
// be read.
std::string ContentsOf(int fd) {
  std::string text;
  char buffer[256];
  off_t at = 0;
  for (ssize_t n; (n = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += n) {
    text.append(buffer, static_cast<size_t>(n));
  }
  return at == 0 && ::pread(fd, buffer, 1, 0) < 0 ? "(unreadable)" : text;
}

// A procfs link (/proc/self/fd/N) stands for the file the descriptor holds; its text
// names whatever is at that path now: here a tmpfs mounted over the folder, with a
// decoy of the file. The write reaches the held folder or file, as the system's own
// open of the path would.
TEST_F(TempDir, AProcFdLinkReachesTheFolderOrFileItHoldsEvenUnderAMount) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may mount in a mount namespace of its own";
  const fs::path hidden = dir / "hidden";
  fs::create_directory(hidden);
  std::ofstream(hidden / "old.qrx") << "old";
  EXPECT_EQ(InChild([&]() -> std::string {
              if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                return std::string("no mount namespace: ") + std::strerror(errno);
              }
              const int folder = ::open(hidden.c_str(), O_RDONLY | O_DIRECTORY);
              const int file = ::open((hidden / "old.qrx").c_str(), O_RDONLY);
              if (folder < 0 || file < 0 || ::mount("none", hidden.c_str(), "tmpfs", 0, nullptr) != 0) {
                return std::string("no folder under a mount: ") + std::strerror(errno);
              }
              std::ofstream(hidden / "old.qrx") << "decoy";
              const std::string self = "/proc/self/fd/";
              std::string seen;
              // 1. a folder on the way, 2. the last part
              seen += "1. " + ReplaceWithReason(self + std::to_string(folder) + "/r.qrx", "request") + ", held: ";
              const int written = ::openat(folder, "r.qrx", O_RDONLY);
              seen += written < 0 ? "none" : ContentsOf(written);
              seen += ", over it: " + (fs::exists(hidden / "r.qrx") ? ReadAll(hidden / "r.qrx") : "none");
              seen += "; 2. " + ReplaceWithReason(self + std::to_string(file), "request");
              seen += ", held: " + ContentsOf(file) + ", over it: " + ReadAll(hidden / "old.qrx");
              return seen;
            }),
            "1. , held: request, over it: none; 2. , held: request, over it: decoy");
  EXPECT_EQ(ReadAll(hidden / "old.qrx"), "request");
  EXPECT_EQ(ReadAll(hidden / "r.qrx"), "request");
}

// Without a mount: a descriptor of a removed folder or file, and a namesake of the
// text its link shows ("... (deleted)"). Nothing reaches the namesake; the removed
// file is written where it lies, as its open through the link would write it.
TEST_F(TempDir, AProcFdLinkOfARemovedFolderOrFileNeverReachesItsNamesake) {
  const fs::path gone = dir / "gone";
  fs::create_directory(gone);
  std::ofstream(dir / "old.qrx") << "old";
  fs::create_directory(dir / "gone (deleted)");
  std::ofstream(dir / "old.qrx (deleted)") << "decoy";
  if (::geteuid() == 0) {
    for (const fs::path& p : {dir, gone, dir / "old.qrx", dir / "gone (deleted)", dir / "old.qrx (deleted)"}) {
      ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
    }
  }
  const auto act = [&]() -> std::string {
    // A process that changed its user may not see its own /proc/self/fd until it says so.
    if (::prctl(PR_SET_DUMPABLE, 1) != 0) return std::string("not dumpable: ") + std::strerror(errno);
    const int folder = ::open(gone.c_str(), O_RDONLY | O_DIRECTORY);
    const int file = ::open((dir / "old.qrx").c_str(), O_RDONLY);
    if (folder < 0 || file < 0 || ::rmdir(gone.c_str()) != 0 || ::unlink((dir / "old.qrx").c_str()) != 0) {
      return std::string("no removed folder and file: ") + std::strerror(errno);
    }
    const std::string self = "/proc/self/fd/";
    // 1. a folder on the way, which takes no new file (the kernel's reason, which
    // differs between versions, aside), 2. the last part
    const std::string first = ReplaceWithReason(self + std::to_string(folder) + "/r.qrx", "request");
    std::string seen = "1. " + (first.starts_with("cause ") ? std::string("refused") : first);
    seen += "; 2. " + ReplaceWithReason(self + std::to_string(file), "request");
    seen += ", held: " + ContentsOf(file);
    return seen;
  };
  EXPECT_EQ(::geteuid() == 0 ? AsNobody({kNobody}, act) : InChild(act), "1. refused; 2. , held: request");
  EXPECT_TRUE(fs::is_empty(dir / "gone (deleted)"));
  EXPECT_EQ(ReadAll(dir / "old.qrx (deleted)"), "decoy");
  EXPECT_EQ(EntryCount(), 2u);
}

// A run killed while it writes leaves nothing in the folder: the temporary file has
// no name until it is complete.
TEST_F(TempDir, AKilledWriteLeavesNoTemporaryFile) {
  std::ofstream(dir / "r.qrx") << "old";
  for (const char* name : {"r.qrx", "new.qrx"}) {
    SCOPED_TRACE(name);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      CReplaceFile file;
      if (!file.Open(Path(name), CFile::modeCreate | CFile::modeWrite)) ::_exit(2);
      file.Write("partial", 7);
      ::_exit(0);  // no Close, no destructor: as a killed process ends
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(EntryCount(), 1u);
    EXPECT_EQ(ReadAll(dir / "r.qrx"), "old");
  }
}

// Where the file system has no unnamed files, a run first removes the temporaries of
// its own name pattern that a killed run left: this user's, older than a minute.
TEST_F(TempDir, StaleTemporariesOfOursAreRemovedWhereFilesMustHaveNames) {
  struct NoUnnamedFiles : FileOps {
    int Openat(int dirfd, const char* name, int flags, mode_t mode) override {
      if ((flags & O_TMPFILE) == O_TMPFILE) return errno = EOPNOTSUPP, -1;
      return FileOps::Openat(dirfd, name, flags, mode);
    }
  };
  const auto plant = [&](const std::string& name, int ageSeconds, uid_t owner) {
    std::ofstream(dir / name) << "left";
    const struct timespec times[2] = {{::time(nullptr) - ageSeconds, 0}, {::time(nullptr) - ageSeconds, 0}};
    ::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
    if (owner != ::geteuid()) {
      ASSERT_EQ(::chown((dir / name).c_str(), owner, owner), 0);
    }
  };
  plant(".tlv0a1b2c3d.tmp", 120, ::geteuid());    // stale, ours: removed
  plant(".tlv0a1b2c3e.tmp", 10, ::geteuid());     // still young: a run may be writing it
  plant(".tlv0A1B2C3D.tmp", 120, ::geteuid());    // not our pattern
  plant("notes.tmp", 120, ::geteuid());
  const bool root = ::geteuid() == 0;
  if (root) plant(".tlv0a1b2c3f.tmp", 120, kNobody);  // another user's
  NoUnnamedFiles ops;
  {
    testsupport::ScopedFileOps scope(&ops);
    EXPECT_EQ(Replace(Path("r.qrx"), "new"), "");
  }
  EXPECT_EQ(ReadAll(dir / "r.qrx"), "new");
  EXPECT_FALSE(fs::exists(dir / ".tlv0a1b2c3d.tmp"));
  EXPECT_TRUE(fs::exists(dir / ".tlv0a1b2c3e.tmp"));
  EXPECT_TRUE(fs::exists(dir / ".tlv0A1B2C3D.tmp"));
  EXPECT_TRUE(fs::exists(dir / "notes.tmp"));
  if (root) {
    EXPECT_TRUE(fs::exists(dir / ".tlv0a1b2c3f.tmp"));
  }
  EXPECT_EQ(EntryCount(), root ? 5u : 4u);
}

// A folder that takes new names but lets none go (chattr +a) is left no temporary
// name: a new file is linked in under its own name, an old one written in place.
TEST_F(TempDir, AnAppendOnlyFolderIsLeftNoTemporaryName) {
  if (::geteuid() != 0) GTEST_SKIP() << "chattr +a needs root";
  std::ofstream(dir / "old.qrx") << "old";
  if (!Shell("chattr +a " + dir.string())) GTEST_SKIP() << "the file system of " << dir << " has no chattr +a";
  const std::string results = Replace(Path("new.qrx"), "fresh") + "|" + Replace(Path("old.qrx"), "rewritten");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  Shell("chattr -a " + dir.string());
  EXPECT_EQ(results, "|");
  EXPECT_EQ(names, (std::vector<std::string>{"new.qrx", "old.qrx"}));
  EXPECT_EQ(ReadAll(dir / "new.qrx"), "fresh");
  EXPECT_EQ(ReadAll(dir / "old.qrx"), "rewritten");
}

TEST(CMemFile, ReadWriteSeekAndLength) {
  CMemFile file(16);
  file.Write("abcdef", 6);
  EXPECT_EQ(file.GetLength(), 6u);
  file.Seek(-4, CFile::current);
  file.Write("XY", 2);
  char out[10] = {};
  file.SeekToBegin();
  EXPECT_EQ(file.Read(out, 10), 6u);  // fewer only at the end
  EXPECT_EQ(std::string(out, 6), "abXYef");
  EXPECT_EQ(file.Read(out, 10), 0u);
  EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
  // growth past several steps keeps the contents
  std::string big(100, 'z');
  file.SeekToEnd();
  file.Write(big.data(), 100);
  EXPECT_EQ(file.GetLength(), 106u);
  EXPECT_EQ(std::memcmp(file.Data(), "abXYef", 6), 0);
}

TEST(CMemFile, WriteWindowBecomesDataOnlyWhenCommitted) {
  CMemFile file(8);
  BYTE* window = file.WriteWindow(20);
  std::memcpy(window, "0123456789", 10);
  EXPECT_EQ(file.GetLength(), 0u);
  file.CommitWrite(10);
  EXPECT_EQ(file.GetLength(), 10u);
  EXPECT_EQ(file.GetPosition(), 10u);
  file.Seek(3, CFile::begin);
  UINT available = 0;
  const BYTE* read = file.ReadWindow(available);
  EXPECT_EQ(available, 7u);
  EXPECT_EQ(read[0], '3');
  file.CommitRead(2);
  EXPECT_EQ(file.GetPosition(), 5u);
}

}  // namespace
