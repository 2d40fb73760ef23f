// ArchiveCryptic: the cipher, the replacing write of a request and the key setting,
// on every platform; the file calls are faulted through the file seam.
#include "archive/archive_cryptic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "archive/request_key.h"
#include "archive_test_util.h"
#include "cryptic_fixture.h"
#include "machine/machine_tag.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/scoped_seams.h"

namespace fs = std::filesystem;
using namespace cryptic_test;
using testsupport::FailingFileSystem;

namespace {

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

TEST_F(CrypticTest, StoreWritesTheEncipheredRecordInBlocksOf100) {
  struct Case {
    size_t length;
    std::vector<std::uint32_t> writes;
  } cases[] = {
      {0, {}}, {1, {1}}, {100, {100}}, {200, {100, 100}}, {450, {100, 100, 100, 100, 50}},
  };
  for (const auto& c : cases) {
    RawRecord record(Pattern(c.length));
    ArchiveCryptic writer(dir / "test.key");
    writer.m_strPathName = CString::FromUtf8((dir / "r.qrx").string());
    writer.m_pObject = &record;
    FailingFileSystem recorder;  // fails nothing: it counts the bytes of every write
    {
      const testsupport::ScopedFileSystem scope(&recorder);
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

TEST_F(CrypticTest, AFailureAfterTheOpenLeavesAnExistingFileAsItWas) {
  struct Case {
    FailingFileSystem::Call kind;
    int n;
    int error;
    int cause;
  } cases[] = {
      {FailingFileSystem::kWrite, 1, file_error::kDiskFull, CFileException::diskFull},  // first block
      {FailingFileSystem::kWrite, 3, file_error::kDiskFull, CFileException::diskFull},  // a middle block
      {FailingFileSystem::kWrite, 5, file_error::kDiskFull, CFileException::diskFull},  // the last, short block
      {FailingFileSystem::kShortWrite, 2, 0, CFileException::diskFull},
      {FailingFileSystem::kFlush, 1, file_error::kIo, CFileException::hardIO},
      {FailingFileSystem::kClose, 1, file_error::kIo, CFileException::hardIO},
      {FailingFileSystem::kCommit, 1, file_error::kIo, CFileException::hardIO},
  };
  const fs::path target = dir / "r.qrx";
  for (const auto& c : cases) {
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "the old request";
    RawRecord record(Pattern(450));
    ArchiveCryptic writer(dir / "test.key");
    writer.m_strPathName = CString::FromUtf8(target.string());
    writer.m_pObject = &record;
    FailingFileSystem ops(c.kind, c.n, c.error);
    try {
      const testsupport::ScopedFileSystem scope(&ops);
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
    const auto found = DefaultRequestKeyPath(programDir);
    if (found) {
      ADD_FAILURE() << "looked in " << *found << " for program folder " << programDir;
    } else {
      EXPECT_EQ(found.error().message, "request key setting request.key cannot be looked up: the program's own folder cannot be found");
    }
  }
  fs::current_path(previousCwd);

  // Beside the program first, then the shared data folder, else the first place.
  fs::create_directories(dir / "share" / "talvenor");
  fs::copy_file(dir / "test.key", dir / "share" / "talvenor" / "request.key");
  EXPECT_EQ(DefaultRequestKeyPath(dir / "bin").value(), dir / "share" / "talvenor" / "request.key");
  EXPECT_EQ(DefaultRequestKeyPath(dir / "cwd").value(), dir / "cwd" / "request.key");
  EXPECT_EQ(DefaultRequestKeyPath(dir / "x" / "none").value(), dir / "x" / "none" / "request.key");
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
  const auto key = ParseRequestKey(text, "inline").value();
  ASSERT_EQ(key.size(), kRequestKeyLength);
  for (size_t i = 0; i < key.size(); ++i) ASSERT_EQ(key[i], TestKeyByte(i));
}

TEST(RequestKeySetting, TheBuiltCopyBesideTheProgramIsTheRepositorysSetting) {
  ArchiveCryptic writer;  // finds request.key beside this test program
  const auto expected = LoadRequestKey(fs::path(TALVENOR_SOURCE_DIR) / "res" / "request.key").value();
  ASSERT_EQ(writer.m_key.GetSize(), 394);
  EXPECT_EQ(writer.m_key.data(), expected);
}

}  // namespace
