// CFile and CReplaceFile when a single file call fails, through the file seam: the
// same cases on every platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "classlib/cfile.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/scoped_seams.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using testsupport::FailingFileSystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class FileFaults : public ::testing::Test {
 protected:
  testsupport::TempFolder m_temp{"faults"};
  const fs::path dir = m_temp.path();
};

struct Fault {
  const char* what;
  FailingFileSystem::Call call;
  int nth;
  int error;
  int cause;
};

// What a failure on the way from the open to the end of Close gives.
const Fault kAfterOpen[] = {
    {"first write", FailingFileSystem::kWrite, 1, file_error::kDiskFull, CFileException::diskFull},
    {"second write", FailingFileSystem::kWrite, 2, file_error::kIo, CFileException::hardIO},
    {"short write", FailingFileSystem::kShortWrite, 2, 0, CFileException::diskFull},
    {"flush", FailingFileSystem::kFlush, 1, file_error::kIo, CFileException::hardIO},
    {"close", FailingFileSystem::kClose, 1, file_error::kIo, CFileException::hardIO},
    {"commit", FailingFileSystem::kCommit, 1, file_error::kAccessDenied, CFileException::accessDenied},
};

TEST_F(FileFaults, AReplacingWriteThatFailsKeepsTheOldFileAndLeavesNothingBehind) {
  const fs::path target = dir / "r.qrx";
  for (const bool existing : {true, false}) {
    for (const Fault& f : kAfterOpen) {
      const std::string label = std::string(f.what) + (existing ? ", over an old file" : ", a new file");
      fs::remove(target);
      if (existing) std::ofstream(target, std::ios::binary) << "old";
      FailingFileSystem files(f.call, f.nth, f.error);
      const testsupport::ScopedFileSystem scope(&files);
      CReplaceFile file;
      ASSERT_TRUE(file.Open(m_temp.Path("r.qrx"), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) << label;
      try {
        file.Write("12345", 5);
        file.Write("67890", 5);
        file.Close();
        ADD_FAILURE() << "no exception: " << label;
      } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, f.cause) << label;
        if (f.error != 0) {
          EXPECT_EQ(e.m_lOsError, f.error) << label;
        }
        EXPECT_EQ(e.m_strFileName, CFile::FullPath(m_temp.Path("r.qrx"))) << label;
      }
      // A failed Close has removed the temporary file itself; after a failed write
      // it goes with the abandoned file.
      const bool inClose = f.call == FailingFileSystem::kFlush || f.call == FailingFileSystem::kClose ||
                           f.call == FailingFileSystem::kCommit;
      if (inClose) {
        EXPECT_FALSE(file.IsOpen()) << label;
        EXPECT_EQ(m_temp.EntryCount(), existing ? 1u : 0u) << label;
      }
      file.Abort();
      EXPECT_FALSE(file.IsOpen()) << label;
      if (existing) {
        EXPECT_EQ(ReadAll(target), "old") << label;
        EXPECT_EQ(m_temp.EntryCount(), 1u) << label;
      } else {
        EXPECT_EQ(m_temp.EntryCount(), 0u) << label;
      }
    }
  }
}

TEST_F(FileFaults, AFailedTemporaryFileFailsTheOpenAndTouchesNothing) {
  const Fault faults[] = {
      {"disk full", FailingFileSystem::kCreateTemporary, 1, file_error::kDiskFull, CFileException::diskFull},
      {"access denied", FailingFileSystem::kCreateTemporary, 1, file_error::kAccessDenied,
       CFileException::accessDenied},
  };
  const fs::path target = dir / "r.qrx";
  for (const Fault& f : faults) {
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "old";
    FailingFileSystem files(f.call, f.nth, f.error);
    const testsupport::ScopedFileSystem scope(&files);
    CReplaceFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(m_temp.Path("r.qrx"), CFile::modeCreate | CFile::modeWrite, &error)) << f.what;
    EXPECT_FALSE(file.IsOpen()) << f.what;
    EXPECT_EQ(error.m_cause, f.cause) << f.what;
    EXPECT_EQ(error.m_lOsError, f.error) << f.what;
    EXPECT_EQ(error.m_strFileName, CFile::FullPath(m_temp.Path("r.qrx"))) << f.what;
    EXPECT_EQ(ReadAll(target), "old") << f.what;
    EXPECT_EQ(m_temp.EntryCount(), 1u) << f.what;
  }
}

TEST_F(FileFaults, APlainFileRaisesTheCauseOfTheFailedCall) {
  const fs::path path = dir / "plain.bin";
  std::ofstream(path, std::ios::binary) << "contents";
  const Fault faults[] = {
      {"read", FailingFileSystem::kRead, 1, file_error::kIo, CFileException::hardIO},
      {"write", FailingFileSystem::kWrite, 1, file_error::kDiskFull, CFileException::diskFull},
      {"short write", FailingFileSystem::kShortWrite, 1, 0, CFileException::diskFull},
      {"close", FailingFileSystem::kClose, 1, file_error::kIo, CFileException::hardIO},
  };
  for (const Fault& f : faults) {
    FailingFileSystem files(f.call, f.nth, f.error);
    const testsupport::ScopedFileSystem scope(&files);
    CFile file;
    ASSERT_TRUE(file.Open(m_temp.Path("plain.bin"), CFile::modeReadWrite | CFile::modeNoTruncate)) << f.what;
    try {
      char buffer[8];
      file.Read(buffer, sizeof buffer);
      file.Write("more", 4);
      file.Close();
      ADD_FAILURE() << "no exception: " << f.what;
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, f.cause) << f.what;
      EXPECT_EQ(e.m_strFileName, CFile::FullPath(m_temp.Path("plain.bin"))) << f.what;
    }
    if (f.call == FailingFileSystem::kClose) {
      EXPECT_FALSE(file.IsOpen()) << "a failed close still gives up the file";
    }
  }
}

TEST_F(FileFaults, AFailedOpenRaisesNothingAndFillsTheError) {
  FailingFileSystem files(FailingFileSystem::kOpen, 1, file_error::kAccessDenied);
  const testsupport::ScopedFileSystem scope(&files);
  CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(m_temp.Path("new.bin"), CFile::modeCreate | CFile::modeWrite, &error));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(error.m_cause, CFileException::accessDenied);
  EXPECT_EQ(error.m_lOsError, file_error::kAccessDenied);
  EXPECT_EQ(m_temp.EntryCount(), 0u);
}

TEST_F(FileFaults, ANewFileIsWrittenInBlocksAsAskedAndCommittedOnce) {
  FailingFileSystem files;
  const testsupport::ScopedFileSystem scope(&files);
  CReplaceFile file;
  ASSERT_TRUE(file.Open(m_temp.Path("r.qrx"), CFile::modeCreate | CFile::modeWrite));
  file.Write("abc", 3);
  file.Write("defgh", 5);
  EXPECT_LE(m_temp.EntryCount(), 1u);  // at most the temporary file so far (unnamed where the system has such)
  EXPECT_FALSE(fs::exists(dir / "r.qrx"));
  file.Close();
  EXPECT_EQ(files.writes, (std::vector<std::uint32_t>{3, 5}));
  EXPECT_EQ(ReadAll(dir / "r.qrx"), "abcdefgh");
  EXPECT_EQ(m_temp.EntryCount(), 1u);
}

}  // namespace
