// CFile and CReplaceFile on Windows, through the real Win32 calls (under Wine here).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "classlib/cfile.h"
#include "classlib/win32/file_win32.h"
#include "classlib/program_dir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

class WinFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir = fs::temp_directory_path() / ("talvenor-file-" + std::to_string(random()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
    fs::remove_all(dir, ec);
  }
  size_t EntryCount() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
  std::string Entries() const {
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir)) names += entry.path().filename().string() + " ";
    return names;
  }
  // Paths go to the class library in UTF-16, as Windows has them.
  CString Path(const fs::path& name) const { return CString((dir / name).u16string()); }
  fs::path dir;
};

constexpr UINT kStoreFlags = CFile::modeCreate | CFile::typeBinary | CFile::modeWrite;  // 0x9001

TEST_F(WinFile, WritesReadsAndSeeks) {
  CFile file;
  ASSERT_TRUE(file.Open(Path("a.bin"), CFile::modeCreate | CFile::modeReadWrite));
  file.Write("abcdef", 6);
  EXPECT_EQ(file.GetLength(), 6u);
  EXPECT_EQ(file.GetPosition(), 6u);
  EXPECT_EQ(file.Seek(-4, CFile::current), 2u);
  char two[2];
  EXPECT_EQ(file.Read(two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "cd");
  EXPECT_EQ(file.SeekToEnd(), 6u);
  char rest[8];
  EXPECT_EQ(file.Read(rest, sizeof rest), 0u);
  file.Close();
  EXPECT_EQ(ReadAll(dir / "a.bin"), "abcdef");
}

TEST_F(WinFile, CreateTruncatesUnlessNoTruncate) {
  WriteAll(dir / "old.bin", "old contents");
  {
    CFile file;
    ASSERT_TRUE(file.Open(Path("old.bin"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(file.GetLength(), 12u);
  }
  CFile file;
  ASSERT_TRUE(file.Open(Path("old.bin"), kStoreFlags));
  EXPECT_EQ(file.GetLength(), 0u);
}

// A name that no 8-bit code page holds whole: it reaches the disk only in UTF-16.
TEST_F(WinFile, PathsStayUtf16) {
  const fs::path name = fs::path(u"Zem\u00f6ra \u03a9\u043c\u20ac \U0001F600.qrx");
  CFile file;
  ASSERT_TRUE(file.Open(Path(name), kStoreFlags));
  file.Write("x", 1);
  file.Close();
  EXPECT_TRUE(fs::exists(dir / name));
  EXPECT_EQ(file.GetFilePath(), Path(name));
}

// The share flags say what a second opener may do while the file is open.
TEST_F(WinFile, ShareModesAreHonoured) {
  struct Case {
    UINT first;
    UINT second;
    bool allowed;
  };
  const Case cases[] = {
      {kStoreFlags, CFile::modeRead | CFile::shareDenyNone, false},  // no share flag: nobody else
      {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::shareDenyNone, false},
      {CFile::modeRead | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, false},
      {CFile::modeRead | CFile::shareDenyRead, CFile::modeWrite | CFile::shareDenyNone, true},
      {CFile::modeRead | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
  };
  WriteAll(dir / "shared.bin", "data");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
    CFile first;
    ASSERT_TRUE(first.Open(Path("shared.bin"), c.first));
    CFile second;
    CFileException error;
    EXPECT_EQ(second.Open(Path("shared.bin"), c.second, &error), c.allowed ? TRUE : FALSE);
    if (!c.allowed) {
      EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
      CString text;
      error.GetErrorMessage(text);
      EXPECT_EQ(text, CString(u"A sharing violation occurred while accessing ") + Path("shared.bin") + u".");
    }
  }
}

TEST_F(WinFile, PathsOf260CharactersAreRefused) {
  const CString folder = Path("");
  const CString longName(std::u16string(static_cast<size_t>(MAX_PATH) - folder.GetLength(), u'n'));
  ASSERT_EQ((folder + longName).GetLength(), MAX_PATH);
  CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(folder + longName, kStoreFlags, &error));
  EXPECT_EQ(error.m_cause, CFileException::badPath);
  // One shorter is allowed.
  const CString shorter = folder + longName.Left(longName.GetLength() - 1);
  EXPECT_TRUE(file.Open(shorter, kStoreFlags));
  file.Close();
  // A relative path counts with the working folder in front of it.
  const fs::path saved = fs::current_path();
  fs::current_path(dir);
  CFile relative;
  EXPECT_FALSE(relative.Open(longName, kStoreFlags, &error));
  fs::current_path(saved);
  EXPECT_EQ(error.m_cause, CFileException::badPath);
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(WinFile, OpenFailuresCarryTheSystemCause) {
  // (A read-only file is left out: Wine run by root lets it be written.)
  fs::create_directories(dir / "folder");
  struct Case {
    const char16_t* name;
    UINT flags;
    int cause;
  };
  const Case cases[] = {
      {u"missing.bin", CFile::modeRead, CFileException::fileNotFound},
      {u"no-such-folder\\x.bin", kStoreFlags, CFileException::badPath},
      {u"folder", kStoreFlags, CFileException::accessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.name).ToUtf8());
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(Path(c.name), c.flags, &error));
    EXPECT_EQ(error.m_cause, c.cause);
    EXPECT_NE(error.m_lOsError, 0);
    EXPECT_EQ(error.m_strFileName, Path(c.name));
  }
  EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

TEST_F(WinFile, ReplaceKeepsTheOldFileUntilClose) {
  WriteAll(dir / "target.qrx", "old");
  CReplaceFile file;
  ASSERT_TRUE(file.Open(Path("target.qrx"), kStoreFlags));
  file.Write("new contents", 12);
  EXPECT_EQ(ReadAll(dir / "target.qrx"), "old");
  EXPECT_EQ(EntryCount(), 2u);  // the target and the temporary file beside it
  file.Close();
  EXPECT_EQ(ReadAll(dir / "target.qrx"), "new contents");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(WinFile, ReplaceCreatesANewFile) {
  CReplaceFile file;
  ASSERT_TRUE(file.Open(Path("fresh.qrx"), kStoreFlags));
  file.Write("abc", 3);
  file.Close();
  EXPECT_EQ(ReadAll(dir / "fresh.qrx"), "abc");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(WinFile, AbandonedReplaceLeavesNothingBehind) {
  WriteAll(dir / "target.qrx", "old");
  {
    CReplaceFile file;
    ASSERT_TRUE(file.Open(Path("target.qrx"), kStoreFlags));
    file.Write("half", 4);
  }
  EXPECT_EQ(ReadAll(dir / "target.qrx"), "old");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(WinFile, ReplaceRefusesReadOnlyTargetsAndFolders) {
  WriteAll(dir / "readonly.qrx", "keep");
  fs::permissions(dir / "readonly.qrx", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::create_directories(dir / "folder.qrx");
  for (const char16_t* name : {u"readonly.qrx", u"folder.qrx"}) {
    CReplaceFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(Path(name), kStoreFlags, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
  }
  EXPECT_EQ(ReadAll(dir / "readonly.qrx"), "keep");
  EXPECT_EQ(EntryCount(), 2u);
}

// A target that another program holds open cannot be replaced, which the open finds
// out before anything is written: the old file stays, and nothing else is made.
TEST_F(WinFile, ReplaceOfATargetInUseFailsAtTheOpen) {
  WriteAll(dir / "busy.qrx", "old");
  const UINT holders[] = {CFile::modeRead | CFile::shareExclusive, CFile::modeWrite | CFile::shareExclusive,
                          CFile::modeRead | CFile::shareDenyWrite};
  for (const UINT held : holders) {
    SCOPED_TRACE(testing::Message() << "held with " << std::hex << held);
    CFile holder;
    ASSERT_TRUE(holder.Open(Path("busy.qrx"), held));
    CReplaceFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(Path("busy.qrx"), kStoreFlags, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(EntryCount(), 1u) << Entries();
    holder.Close();
    EXPECT_EQ(ReadAll(dir / "busy.qrx"), "old");
  }
}

// Whatever a holder shares, even deletion, its file is not replaced while it has it
// open: the open fails as for a holder that shares nothing.
TEST_F(WinFile, ReplaceOfATargetHeldWithSharingFailsAtTheOpen) {
  WriteAll(dir / "busy.qrx", "old");
  const std::u16string target = Path("busy.qrx").str();
  struct Holder {
    const char* what;
    std::uint32_t access;
    std::uint32_t share;
  };
  const Holder holders[] = {
      {"reader sharing reading and writing", win32::kGenericRead, win32::kShareRead | win32::kShareWrite},
      {"writer sharing reading and writing", win32::kGenericWrite, win32::kShareRead | win32::kShareWrite},
      {"reader sharing everything", win32::kGenericRead, win32::kShareRead | win32::kShareWrite | win32::kShareDelete},
      {"writer sharing everything", win32::kGenericWrite,
       win32::kShareRead | win32::kShareWrite | win32::kShareDelete},
  };
  for (const Holder& h : holders) {
    SCOPED_TRACE(h.what);
    std::uint32_t err = 0;
    const int holder = win32::CreateFile(target, h.access, h.share, win32::kOpenExisting, false, err);
    ASSERT_NE(holder, -1) << err;
    CReplaceFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(Path("busy.qrx"), kStoreFlags, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(EntryCount(), 1u) << Entries();
    win32::CloseHandle(holder, err);
    EXPECT_EQ(ReadAll(dir / "busy.qrx"), "old");
  }
}

// A reader may open the held target, but one that still has it at the replace keeps
// its file: the close fails, the old file stays and the new one is dropped.
TEST_F(WinFile, ReplaceLeavesATargetOpenedMeanwhile) {
  WriteAll(dir / "busy.qrx", "old");
  CReplaceFile file;
  ASSERT_TRUE(file.Open(Path("busy.qrx"), kStoreFlags));
  file.Write("new", 3);
  std::uint32_t err = 0;
  const int reader = win32::CreateFile(Path("busy.qrx").str(), win32::kGenericRead,
                                       win32::kShareRead | win32::kShareWrite | win32::kShareDelete,
                                       win32::kOpenExisting, false, err);
  ASSERT_NE(reader, -1) << err;
  try {
    file.Close();
    ADD_FAILURE() << "replaced while open elsewhere";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
  }
  win32::CloseHandle(reader, err);
  EXPECT_EQ(ReadAll(dir / "busy.qrx"), "old");
  EXPECT_EQ(EntryCount(), 1u) << Entries();
}

// Paths of 258 and 259 characters are allowed, also where the temporary name beside
// the target is longer than its own name: new targets and replaced ones.
TEST_F(WinFile, ReplaceWritesPathsUpTo259Characters) {
  for (const int length : {258, 259}) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(testing::Message() << length << (existing ? " replacing" : " new"));
      const CString name = u"\\r.qrx";
      const CString folder = Path(std::u16string(static_cast<size_t>(length - Path("").GetLength() - name.GetLength()), u'f'));
      const CString target = folder + name;
      ASSERT_EQ(target.GetLength(), length);
      fs::create_directories(fs::path(folder.str()));
      const fs::path onDisk = fs::path(target.str());
      if (existing) WriteAll(onDisk, "old");
      CReplaceFile file;
      CFileException error;
      ASSERT_TRUE(file.Open(target, kStoreFlags, &error)) << error.m_lOsError;
      file.Write("new", 3);
      file.Close();
      EXPECT_EQ(ReadAll(onDisk), "new");
      EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(folder.str())), {}), 1);
      fs::remove_all(fs::path(folder.str()));
    }
  }
}

// A \\?\ path reaches the system as it is, never completed or normalised: a ".." or
// a forward slash in it is part of a name, which Windows refuses.
TEST_F(WinFile, VerbatimPathsAreTakenAsTheyAre) {
  fs::create_directories(dir / "sub");
  const CString verbatim = CString(u"\\\\?\\") + Path("");
  CReplaceFile file;
  ASSERT_TRUE(file.Open(verbatim + u"r.qrx", kStoreFlags));
  EXPECT_EQ(file.GetFilePath(), verbatim + u"r.qrx");
  file.Write("new", 3);
  file.Close();
  EXPECT_EQ(ReadAll(dir / "r.qrx"), "new");
  for (const char16_t* name : {u"sub\\..\\s.qrx", u"sub/s.qrx"}) {
    SCOPED_TRACE(CString(name).ToUtf8());
    CReplaceFile refused;
    EXPECT_FALSE(refused.Open(verbatim + name, kStoreFlags));
    CFile plain;
    EXPECT_FALSE(plain.Open(verbatim + name, kStoreFlags));
  }
  EXPECT_FALSE(fs::exists(dir / "s.qrx"));
  EXPECT_TRUE(fs::is_empty(dir / "sub"));
  EXPECT_EQ(EntryCount(), 2u) << Entries();
}

// A target that is a folder, by its form ("sub\\", the drive "C:") or as it is, is
// refused with a reason that says so.
TEST_F(WinFile, FolderTargetsAreRefusedAsFolders) {
  fs::create_directories(dir / "sub");
  const struct {
    CString path;
    int cause;
  } cases[] = {
      {Path("sub") + u"\\", CFileException::badPath},
      {Path("missing") + u"\\", CFileException::badPath},
      {CString(u"C:"), 0},  // the folder that is current on C:, its root where none is
      {Path("sub"), CFileException::accessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.ToUtf8());
    CReplaceFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(c.path, kStoreFlags, &error));
    if (c.cause) {
      EXPECT_EQ(error.m_cause, c.cause);
    }
    EXPECT_EQ(FileErrorText(error.m_lOsError), "An operation is not supported on a directory.");
  }
  EXPECT_TRUE(fs::is_empty(dir / "sub"));
  EXPECT_EQ(EntryCount(), 1u) << Entries();
}

// From the open to the replace nobody else may write the target, while readers still
// see the old contents; it is let go afterwards, also when the write is abandoned.
TEST_F(WinFile, ReplaceHoldsTheTargetUntilTheReplace) {
  WriteAll(dir / "held.qrx", "old");
  for (const bool abandon : {true, false}) {
    SCOPED_TRACE(abandon ? "abandoned" : "closed");
    {
      CReplaceFile file;
      ASSERT_TRUE(file.Open(Path("held.qrx"), kStoreFlags));
      file.Write("new", 3);
      CFile writer;
      CFileException error;
      EXPECT_FALSE(writer.Open(Path("held.qrx"), CFile::modeWrite | CFile::shareDenyNone, &error));
      EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
      EXPECT_EQ(ReadAll(dir / "held.qrx"), "old");
      if (!abandon) file.Close();
    }
    CFile reader;
    EXPECT_TRUE(reader.Open(Path("held.qrx"), CFile::modeRead | CFile::shareExclusive));
    reader.Close();
    EXPECT_EQ(ReadAll(dir / "held.qrx"), abandon ? "old" : "new");
    EXPECT_EQ(EntryCount(), 1u) << Entries();
  }
}

// The request key setting is looked for beside the executable, which
// GetModuleFileNameW names; the build puts a copy there.
TEST(ProgramFolder, IsTheExecutablesOwn) {
  const fs::path folder = ProgramDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(fs::exists(folder / "classlib_tests.exe")) << folder.string();
  EXPECT_TRUE(fs::exists(folder / "request.key"));
}

}  // namespace
