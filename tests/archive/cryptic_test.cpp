#include "archive/archive_cryptic.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "archive/request_key.h"
#include "archive_test_util.h"
#include "classlib/fileops.h"
#include "classlib/messagebox.h"
#include "machine/machine_tag.h"
#include "tests/support/scoped_file_ops.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A record that stores the given bytes and nothing else.
class RawRecord : public CObject {
 public:
  explicit RawRecord(Bytes bytes) : m_bytes(std::move(bytes)) {}
  void Serialize(CArchive& ar) override { ar.Write(m_bytes.data(), static_cast<UINT>(m_bytes.size())); }
  Bytes m_bytes;
};

Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(i * 37 + 11);
  return b;
}

BYTE TestKeyByte(size_t i) { return static_cast<BYTE>(i * 7 + 3); }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CrypticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string key = "# a key for tests\n";
    for (size_t i = 0; i < kRequestKeyLength; ++i) {
      char pair[4];
      std::snprintf(pair, sizeof pair, "%02x%c", TestKeyByte(i), i % 16 == 15 ? '\n' : ' ');
      key += pair;
    }
    m_temp.Write("test.key", key);
  }
  size_t EntryCount() const { return m_temp.EntryCount(); }

  struct Box {
    CString text;
    UINT type, help;
  };
  testsupport::TempFolder m_temp{"cryptic"};
  const fs::path dir = m_temp.path();
  std::vector<Box> boxes;
  testsupport::ScopedMessageBoxHandler m_boxes{[this](const CString& text, UINT type, UINT help) {
    boxes.push_back({text, type, help});
    return IDOK;
  }};
};

TEST_F(CrypticTest, WorkedExampleWithAThreeByteKey) {
  ArchiveCryptic writer(dir / "test.key");
  writer.m_key.RemoveAll();
  for (int b : {0x20, 0x01, 0xFF}) writer.m_key.Add(static_cast<BYTE>(b));
  CMemFile file;
  FillFile(file, Hex("F0 10 00 05 80"));
  writer.Crypt(&file, 1);
  // offsets 0..4 take key bytes 0, 1, 2, 0, 1; sums wrap modulo 256
  EXPECT_EQ(ToHex(Contents(file)), "10 11 FF 25 81");
  EXPECT_EQ(file.GetPosition(), 5u);
  EXPECT_EQ(file.GetLength(), 5u);
  writer.Crypt(&file, 0);
  EXPECT_EQ(ToHex(Contents(file)), "F0 10 00 05 80");
}

TEST_F(CrypticTest, AKeyShorterThanABlockRepeatsWithinEachBlock) {
  ArchiveCryptic writer(dir / "test.key");
  writer.m_key.RemoveAll();
  for (int b : {0x20, 0x01, 0xFF}) writer.m_key.Add(static_cast<BYTE>(b));
  const BYTE key[] = {0x20, 0x01, 0xFF};
  for (bool direct : {true, false}) {
    const Bytes plain = Pattern(250);
    CMemFile memory;
    PlainMemFile plainFile;
    CMemFile& file = direct ? memory : plainFile;
    FillFile(file, plain);
    writer.Crypt(&file, 1);
    const Bytes enciphered = Contents(file);
    for (size_t i = 0; i < plain.size(); ++i) {
      ASSERT_EQ(enciphered[i], static_cast<BYTE>(plain[i] + key[i % 3])) << "offset " << i << " direct " << direct;
    }
  }
}

TEST_F(CrypticTest, KeyPositionRunsOnAcrossBlocksAndWrapsAtTheKeyLength) {
  // Over a memory file the bytes are changed where they lie; over any other file
  // they pass through the 100-byte buffer. Both must give every offset its key byte.
  ArchiveCryptic writer(dir / "test.key");
  for (bool direct : {true, false}) {
    for (size_t length : {0, 1, 99, 100, 101, 200, 393, 394, 395, 450, 1000}) {
      const Bytes plain = Pattern(length);
      CMemFile memory;
      PlainMemFile plainFile;
      CMemFile& file = direct ? memory : plainFile;
      FillFile(file, plain);
      writer.Crypt(&file, 1);
      EXPECT_EQ(file.GetPosition(), length);
      const Bytes enciphered = Contents(file);
      ASSERT_EQ(enciphered.size(), length);
      for (size_t i = 0; i < length; ++i) {
        ASSERT_EQ(enciphered[i], static_cast<BYTE>(plain[i] + TestKeyByte(i % 394)))
            << "offset " << i << (direct ? " in place" : " through the buffer");
      }
      writer.Crypt(&file, 0);
      EXPECT_EQ(Contents(file), plain) << length;
    }
  }
}

TEST_F(CrypticTest, EncipheringTwiceAddsTheKeyTwice) {
  ArchiveCryptic writer(dir / "test.key");
  CMemFile file;
  FillFile(file, Hex("00 00"));
  writer.Crypt(&file, 1);
  writer.Crypt(&file, 1);
  EXPECT_EQ(ToHex(Contents(file)), "06 14");  // 2 * 0x03, 2 * 0x0A
}

TEST_F(CrypticTest, AKeyPositionOutsideTheKeyRaisesInvalidArgument) {
  ArchiveCryptic writer(dir / "test.key");
  writer.m_key.RemoveAll();
  CMemFile memory;
  FillFile(memory, Hex("01"));
  EXPECT_THROW(writer.Crypt(&memory, 1), CInvalidArgException);
  PlainMemFile plain;
  FillFile(plain, Hex("01"));
  EXPECT_THROW(writer.Crypt(&plain, 1), CInvalidArgException);
}

// A memory file enciphers where it lies in pieces that start at key byte 0. The
// lengths here are only planned, never allocated: beyond 4 GiB a 32-bit count of
// bytes done wraps and would never reach the end.
TEST(KeyAlignedPieces, CoverAnyLengthAFileCanHold) {
  constexpr ULONGLONG kUintMax = 0xFFFFFFFFull;
  struct Case {
    ULONGLONG length;
    UINT keyLength;
  } cases[] = {
      {1, 394},
      {394 * 3 + 5, 394},
      {kUintMax - 87, 394},  // the longest a 32-bit count of bytes done covers with this key
      {kUintMax - 86, 394},
      {kUintMax, 394},
      {kUintMax + 1, 394},
      {(1ull << 33) + 12345, 394},
      {1ull << 40, 394},
      {kUintMax + 2, 1},
      {kUintMax + 2, 0x80000001u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " bytes, key of " << c.keyLength);
    const ULONGLONG most = kUintMax / c.keyLength * c.keyLength;
    ULONGLONG next = 0;
    size_t pieces = 0;
    ForEachKeyAlignedPiece(c.length, c.keyLength, [&](ULONGLONG start, UINT count) {
      ++pieces;
      ASSERT_EQ(start, next);
      ASSERT_EQ(start % c.keyLength, 0u);
      ASSERT_GT(count, 0u);
      ASSERT_LE(count, most);
      ASSERT_LT(pieces, 1u << 20) << "does not end";
      next = start + count;
      if (next < c.length) {
        ASSERT_EQ(count, most);
      }
    });
    EXPECT_EQ(next, c.length);
    EXPECT_EQ(pieces, (c.length + most - 1) / most);
  }
  size_t visits = 0;
  ForEachKeyAlignedPiece(0, 0, [&](ULONGLONG, UINT) { ++visits; });
  EXPECT_EQ(visits, 0u);
}

// Counts the bytes of every write to disk.
struct WriteRecorder : FileOps {
  std::vector<size_t> writes;
  ssize_t Write(int fd, const void* d, size_t n) override {
    writes.push_back(n);
    return FileOps::Write(fd, d, n);
  }
};

TEST_F(CrypticTest, StoreWritesTheEncipheredRecordInBlocksOf100) {
  struct Case {
    size_t length;
    std::vector<size_t> writes;
  } cases[] = {
      {0, {}}, {1, {1}}, {100, {100}}, {200, {100, 100}}, {450, {100, 100, 100, 100, 50}},
  };
  for (const auto& c : cases) {
    RawRecord record(Pattern(c.length));
    ArchiveCryptic writer(dir / "test.key");
    writer.m_strPathName = CString::FromUtf8((dir / "r.qrx").string());
    writer.m_pObject = &record;
    WriteRecorder recorder;
    {
      testsupport::ScopedFileOps scope(&recorder);
      EXPECT_EQ(writer.Store(), 1);
    }
    EXPECT_EQ(recorder.writes, c.writes) << c.length;
    const std::string file = ReadAll(dir / "r.qrx");
    ASSERT_EQ(file.size(), c.length);
    for (size_t i = 0; i < c.length; ++i) {
      ASSERT_EQ(static_cast<BYTE>(file[i]), static_cast<BYTE>(record.m_bytes[i] + TestKeyByte(i % 394))) << i;
    }
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(EntryCount(), 2u);  // the key and the request, no temporary file
}

TEST_F(CrypticTest, ARequestFileDeciphersBackToTheStoredRecord) {
  MachineTag tag;
  tag.m_strName = u"Ann";
  tag.m_strCompany = u"Bee \U0001F41D Ltd";
  for (int i = 0; i < 3; ++i) tag.m_astrSystemInfo.Add(CString(std::u16string(150, static_cast<char16_t>(u'a' + i))));
  ArchiveCryptic writer(dir / "test.key");
  writer.m_strPathName = CString::FromUtf8((dir / "r.qrx").string());
  writer.m_pObject = &tag;
  ASSERT_EQ(writer.Store(), 1);
  const std::string first = ReadAll(dir / "r.qrx");
  ASSERT_EQ(writer.Store(), 1);
  EXPECT_EQ(ReadAll(dir / "r.qrx"), first);  // the same record twice gives the same file

  const Bytes plain = Stored([&](CArchive& ar) { tag.Serialize(ar); });
  ASSERT_EQ(first.size(), plain.size());
  CMemFile file;
  FillFile(file, Bytes(first.begin(), first.end()));
  writer.Crypt(&file, 0);
  EXPECT_EQ(Contents(file), plain);
  file.SeekToBegin();
  MachineTag loaded;
  CArchive ar(&file, CArchive::load);
  loaded.Serialize(ar);
  EXPECT_EQ(loaded.m_strCompany, tag.m_strCompany);
  EXPECT_EQ(loaded.m_astrSystemInfo.data(), tag.m_astrSystemInfo.data());
}

TEST_F(CrypticTest, AnUnopenableFileGivesTheMessageAndZeroAndCreatesNothing) {
  fs::create_directory(dir / "folder");
  const std::string targets[] = {(dir / "missing" / "r.qrx").string(), (dir / "folder").string(),
                                 (dir / "test.key" / "r.qrx").string(), dir.string() + "/" + std::string(300, 'x')};
  for (const auto& target : targets) {
    RawRecord record(Pattern(10));
    ArchiveCryptic writer(dir / "test.key");
    writer.m_strPathName = CString::FromUtf8(target);
    writer.m_pObject = &record;
    EXPECT_EQ(writer.Store(), 0) << target;
  }
  ASSERT_EQ(boxes.size(), 4u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.text, u"Could not open file.");
    EXPECT_EQ(box.type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(box.help, 0u);
  }
  EXPECT_EQ(EntryCount(), 2u);
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

// Fails the nth call of one kind with ENOSPC or EIO.
struct FaultyOps : FileOps {
  enum Kind { kWrite, kFsync, kClose, kRename } kind;
  int n, seen = 0;
  FaultyOps(Kind k, int nth) : kind(k), n(nth) {}
  bool Hit(Kind k) { return k == kind && ++seen == n; }
  ssize_t Write(int fd, const void* d, size_t size) override {
    if (Hit(kWrite)) return errno = ENOSPC, -1;
    return FileOps::Write(fd, d, size);
  }
  int Fsync(int fd) override { return Hit(kFsync) ? (errno = EIO, -1) : FileOps::Fsync(fd); }
  int Close(int fd) override {
    const int r = FileOps::Close(fd);
    return Hit(kClose) ? (errno = EIO, -1) : r;
  }
  int Rename(const char* a, const char* b) override { return Hit(kRename) ? (errno = EIO, -1) : FileOps::Rename(a, b); }
};

TEST_F(CrypticTest, AFailureAfterTheOpenLeavesAnExistingFileAsItWas) {
  struct Case {
    FaultyOps::Kind kind;
    int n;
    int cause;
  } cases[] = {
      {FaultyOps::kWrite, 1, CFileException::diskFull},  // first block
      {FaultyOps::kWrite, 3, CFileException::diskFull},  // a middle block
      {FaultyOps::kWrite, 5, CFileException::diskFull},  // the last, short block
      {FaultyOps::kFsync, 1, CFileException::hardIO},
      {FaultyOps::kClose, 1, CFileException::hardIO},
      {FaultyOps::kRename, 1, CFileException::hardIO},
  };
  const fs::path target = dir / "r.qrx";
  for (const auto& c : cases) {
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "the old request";
    RawRecord record(Pattern(450));
    ArchiveCryptic writer(dir / "test.key");
    writer.m_strPathName = CString::FromUtf8(target.string());
    writer.m_pObject = &record;
    FaultyOps ops(c.kind, c.n);
    try {
      testsupport::ScopedFileOps scope(&ops);
      writer.Store();
      ADD_FAILURE() << "no exception for kind " << c.kind << " call " << c.n;
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, c.cause);
      EXPECT_EQ(e.m_strFileName.ToUtf8(), target.string());
    }
    EXPECT_EQ(ReadAll(target), "the old request") << "kind " << c.kind << " call " << c.n;
    EXPECT_EQ(EntryCount(), 2u) << "kind " << c.kind << " call " << c.n;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CrypticTest, RewritingARequestChangesNothingButItsContents) {
  // A private request reached through a link: the link, the mode and the file's
  // other name all stay, and the contents are those of a request written afresh.
  std::ofstream(dir / "private.qrx") << "the old request";
  ASSERT_EQ(::chmod((dir / "private.qrx").c_str(), 0600), 0);
  fs::create_symlink("private.qrx", dir / "r.qrx");
  RawRecord record(Pattern(450));
  auto store = [&](const fs::path& path) {
    ArchiveCryptic writer(dir / "test.key");
    writer.m_strPathName = CString::FromUtf8(path.string());
    writer.m_pObject = &record;
    EXPECT_EQ(writer.Store(), 1);
  };
  store(dir / "r.qrx");
  store(dir / "fresh.qrx");
  EXPECT_TRUE(fs::is_symlink(dir / "r.qrx"));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "private.qrx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadAll(dir / "private.qrx"), ReadAll(dir / "fresh.qrx"));
  EXPECT_EQ(EntryCount(), 4u);  // the key, the link, the file and the fresh request
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CrypticTest, KeySettingProblemsNameTheFileAndWhatIsWrong) {
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  };
  std::string pairs393;
  for (int i = 0; i < 393; ++i) pairs393 += "ab ";
  struct Case {
    fs::path path;
    std::string expected;
  } cases[] = {
      {dir / "absent.key", "request key setting " + (dir / "absent.key").string() + " is missing"},
      {dir, "request key setting " + dir.string() + " is a folder, not a file"},
      {write("short.key", pairs393),
       "request key setting " + (dir / "short.key").string() + " holds 393 bytes where 394 are needed"},
      {write("long.key", pairs393 + "ab ab"),
       "request key setting " + (dir / "long.key").string() + " holds 395 bytes where 394 are needed"},
      {write("odd.key", "ab\n a"), "request key setting " + (dir / "odd.key").string() +
                                       " is malformed at line 2: expected a pair of hexadecimal digits"},
      {write("junk.key", "# ok\nzz"), "request key setting " + (dir / "junk.key").string() +
                                          " is malformed at line 2: expected a pair of hexadecimal digits"},
      {write("empty.key", ""), "request key setting " + (dir / "empty.key").string() + " holds 0 bytes where 394 are needed"},
  };
  for (const auto& c : cases) {
    try {
      ArchiveCryptic writer(c.path);
      ADD_FAILURE() << "accepted " << c.path;
    } catch (const CRequestKeyException& e) {
      EXPECT_EQ(e.Message(), c.expected);
    }
  }
}

// Only a regular file of bounded size is read as a setting, and a failure to reach
// it names the system's reason: "missing" is kept for a name that does not exist.
TEST_F(CrypticTest, KeySettingThatIsNoPlainFileIsRefusedWithItsReason) {
  const std::string limit = std::to_string(kRequestKeyFileLimit);
  ASSERT_EQ(::mkfifo((dir / "fifo.key").c_str(), 0600), 0);
  fs::create_symlink("loop.key", dir / "loop.key");
  std::ofstream(dir / "plain") << "ab";
  {
    std::ofstream big(dir / "big.key");
    big.seekp(static_cast<std::streamoff>(kRequestKeyFileLimit));
    big.put(' ');
  }
  struct Case {
    fs::path path;
    std::string said;  // what follows "request key setting <path> "
  } cases[] = {
      {dir / "fifo.key", "is not a regular file"},  // must not wait for a writer
      {"/dev/zero", "is not a regular file"},
      {dir / "loop.key", "cannot be opened: " + std::string(std::strerror(ELOOP))},
      {dir / "plain" / "x.key", "cannot be opened: " + std::string(std::strerror(ENOTDIR))},
      {dir / "big.key", "is larger than " + limit + " bytes, too large for a key setting"},
  };
  for (const auto& c : cases) {
    try {
      ArchiveCryptic writer(c.path);
      ADD_FAILURE() << "accepted " << c.path;
    } catch (const CRequestKeyException& e) {
      EXPECT_EQ(e.Message(), "request key setting " + c.path.string() + " " + c.said);
    }
  }
}

TEST_F(CrypticTest, KeySettingInAFolderThatCannotBeEnteredIsNotCalledMissing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root enters any folder; run as another user";
  fs::create_directory(dir / "locked");
  fs::copy_file(dir / "test.key", dir / "locked" / "test.key");
  fs::permissions(dir / "locked", fs::perms::none);
  const fs::path key = dir / "locked" / "test.key";
  try {
    ArchiveCryptic writer(key);
    ADD_FAILURE() << "accepted " << key;
  } catch (const CRequestKeyException& e) {
    EXPECT_EQ(e.Message(), "request key setting " + key.string() + " cannot be opened: " + std::strerror(EACCES));
  }
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST_F(CrypticTest, KeySettingFillingTheSizeBoundExactlyIsRead) {
  std::string text = ReadAll(dir / "test.key");
  ASSERT_LT(text.size(), kRequestKeyFileLimit);
  text.resize(kRequestKeyFileLimit, '\n');
  std::ofstream(dir / "full.key", std::ios::binary) << text;
  ArchiveCryptic writer(dir / "full.key");
  ASSERT_EQ(writer.m_key.GetSize(), 394);
  for (size_t i = 0; i < kRequestKeyLength; ++i) ASSERT_EQ(writer.m_key[static_cast<int>(i)], TestKeyByte(i));
}

// The default place is found from the executable's own folder only; without it the
// working folder is never tried, whatever it holds.
TEST_F(CrypticTest, KeySettingIsNeverTakenFromTheWorkingFolder) {
  fs::create_directories(dir / "cwd");
  fs::copy_file(dir / "test.key", dir / "cwd" / "request.key");
  const fs::path previousCwd = fs::current_path();
  fs::current_path(dir / "cwd");
  for (const fs::path& programDir : {fs::path(), fs::path("."), fs::path("bin")}) {
    try {
      const fs::path found = DefaultRequestKeyPath(programDir);
      ADD_FAILURE() << "looked in " << found << " for program folder " << programDir;
    } catch (const CRequestKeyException& e) {
      EXPECT_EQ(e.Message(), "request key setting request.key cannot be looked up: the program's own folder cannot be found");
    }
  }
  fs::current_path(previousCwd);

  // Beside the program first, then the shared data folder, else the first place.
  fs::create_directories(dir / "share" / "talvenor");
  fs::copy_file(dir / "test.key", dir / "share" / "talvenor" / "request.key");
  EXPECT_EQ(DefaultRequestKeyPath(dir / "bin"), dir / "share" / "talvenor" / "request.key");
  EXPECT_EQ(DefaultRequestKeyPath(dir / "cwd"), dir / "cwd" / "request.key");
  EXPECT_EQ(DefaultRequestKeyPath(dir / "x" / "none"), dir / "x" / "none" / "request.key");
}

TEST_F(CrypticTest, KeyTextAllowsCommentsAndAnyWhitespaceBetweenPairs) {
  std::string text = "# comment\n\n";
  for (size_t i = 0; i < kRequestKeyLength; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", TestKeyByte(i));
    text += pair;
    text += i % 3 == 0 ? "\t" : i % 5 == 0 ? "\r\n" : "";
  }
  text += "\n# trailing comment 00 11\n";
  const auto key = ParseRequestKey(text, "inline");
  ASSERT_EQ(key.size(), kRequestKeyLength);
  for (size_t i = 0; i < key.size(); ++i) ASSERT_EQ(key[i], TestKeyByte(i));
}

TEST(RequestKeySetting, TheBuiltCopyBesideTheProgramIsTheRepositorysSetting) {
  ArchiveCryptic writer;  // finds request.key beside this test program
  const auto expected = LoadRequestKey(fs::path(TALVENOR_SOURCE_DIR) / "res" / "request.key");
  ASSERT_EQ(writer.m_key.GetSize(), 394);
  EXPECT_EQ(writer.m_key.data(), expected);
}

}  // namespace
