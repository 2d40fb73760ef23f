#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "classlib/cfile.h"
#include "classlib/cmemfile.h"
#include "classlib/fileops.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/talvenor-file-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  size_t EntryCount() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
  CString Path(const std::string& name) const { return CString::FromUtf8((dir / name).string()); }
  fs::path dir;
};

// Makes one chosen call fail with a chosen error, passing every other call through.
struct FailingOps : FileOps {
  enum Call { kWrite, kFsync, kClose, kRename } call;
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
  int Rename(const char* a, const char* b) override {
    if (Hit(kRename)) return errno = err, -1;
    return FileOps::Rename(a, b);
  }
};

struct OpsScope {
  explicit OpsScope(FileOps* ops) { FileOps::Install(ops); }
  ~OpsScope() { FileOps::Install(nullptr); }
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
  EXPECT_EQ(EntryCount(), 2u);  // the target and the temporary file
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
    OpsScope scope(&ops);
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
