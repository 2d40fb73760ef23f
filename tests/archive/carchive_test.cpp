#include "archive/carchive.h"
#include "archive/string_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive_test_util.h"

namespace {

CString Units(size_t n, char16_t unit = u'a') { return CString(std::u16string(n, unit)); }

TEST(ArchiveStore, PrimitivesAreLittleEndian) {
  const Bytes bytes = Stored([](CArchive& ar) {
    ar << BYTE{0x7F} << WORD{0x1234} << LONG{-2} << DWORD{0x01020304} << BOOL{1};
  });
  EXPECT_EQ(ToHex(bytes), "7F 34 12 FE FF FF FF 04 03 02 01 01 00 00 00");
}

TEST(ArchiveStore, StringPrefixes) {
  struct Case {
    size_t length;
    const char* head;  // marker and length prefix
  } cases[] = {
      {0, "FF FE FF 00"},
      {3, "FF FE FF 03"},
      {254, "FF FE FF FE"},
      {255, "FF FE FF FF FF 00"},
      {300, "FF FE FF FF 2C 01"},
      {65533, "FF FE FF FF FD FF"},
      {65534, "FF FE FF FF FF FF FE FF 00 00"},
      {70000, "FF FE FF FF FF FF 70 11 01 00"},
  };
  for (const auto& c : cases) {
    const Bytes bytes = Stored([&](CArchive& ar) { ar << Units(c.length, u'\u0141'); });
    const Bytes head = Hex(c.head);
    ASSERT_EQ(bytes.size(), head.size() + 2 * c.length) << c.length;
    EXPECT_EQ(ToHex(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size()))), c.head);
    for (size_t i = head.size(); i < bytes.size(); i += 2) {
      ASSERT_EQ(bytes[i], 0x41);  // U+0141, low byte first
      ASSERT_EQ(bytes[i + 1], 0x01);
    }
  }
}

TEST(ArchiveStore, TextIsStoredUnitForUnit) {
  const CString text(std::u16string(u"a\0\U0001F600\xD800", 5));
  EXPECT_EQ(ToHex(Stored([&](CArchive& ar) { ar << text; })), "FF FE FF 05 61 00 00 00 3D D8 00 DE 00 D8");
  EXPECT_EQ(ToHex(Stored([](CArchive& ar) { ar << CString(u"abc"); })), "FF FE FF 03 61 00 62 00 63 00");
}

// A string of 2^31 units is 4 GiB, too large to build here; the bound storing checks
// is shown at its edge instead, and against what loading accepts: storing must not
// write a prefix that loading refuses, nor cut the byte count to 32 bits.
TEST(ArchiveStore, TheLongestStringIsTheLongestThatLoads) {
  EXPECT_NO_THROW(CArchive::CheckStringUnits(0));
  EXPECT_NO_THROW(CArchive::CheckStringUnits(0x7FFFFFFF));
  for (ULONGLONG units : {0x80000000ull, 0xFFFFFFFEull, 0xFFFFFFFFull, 0x100000000ull, 1ull << 63, ~0ull}) {
    EXPECT_THROW(CArchive::CheckStringUnits(units), CInvalidArgException) << units;
  }
  auto load = [](const char* head) {
    CMemFile file;
    FillFile(file, Hex(head));
    CArchive ar(&file, CArchive::load);
    CString s;
    ar >> s;
  };
  // 0x7FFFFFFF units claimed: past the bound check, the missing text ends the data.
  EXPECT_THROW(load("FF FE FF FF FF FF FF FF FF 7F"), CArchiveException);
  EXPECT_THROW(load("FF FE FF FF FF FF 00 00 00 80"), CInvalidArgException);
}

TEST(ArchiveStore, Counts) {
  struct Case {
    DWORD count;
    const char* bytes;
  } cases[] = {{0, "00 00"}, {3, "03 00"}, {65534, "FE FF"}, {65535, "FF FF FF FF 00 00"}, {0x12345678, "FF FF 78 56 34 12"}};
  for (const auto& c : cases) EXPECT_EQ(ToHex(Stored([&](CArchive& ar) { ar.WriteCount(c.count); })), c.bytes);
}

TEST(ArchiveStore, StringArrayIsCountThenElements) {
  CStringArray lines;
  lines.Add(u"a");
  lines.Add(u"");
  EXPECT_EQ(ToHex(Stored([&](CArchive& ar) { lines.Serialize(ar); })), "02 00 FF FE FF 01 61 00 FF FE FF 00");
}

TEST(ArchiveStore, BufferedFileGetsItemsAcrossTheBufferEndInOrder) {
  // 1. items that end exactly at the buffer end, 2. one that crosses it, 3. a raw
  // block larger than the buffer, which passes straight through in whole buffers.
  PlainMemFile file;
  {
    CArchive ar(&file, CArchive::store, 128);
    for (int i = 0; i < 31; ++i) ar << DWORD(i);  // 124 bytes
    ar << BYTE{0xAA} << DWORD{0x11223344};          // crosses at 128
    Bytes raw(300);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<BYTE>(i);
    ar.Write(raw.data(), 300);
    ar << WORD{0xBEEF};
  }
  const Bytes bytes = Contents(file);
  ASSERT_EQ(bytes.size(), 124u + 5 + 300 + 2);
  EXPECT_EQ(bytes[120], 30);
  EXPECT_EQ(ToHex(Bytes(bytes.begin() + 124, bytes.begin() + 129)), "AA 44 33 22 11");
  for (size_t i = 0; i < 300; ++i) ASSERT_EQ(bytes[129 + i], static_cast<BYTE>(i)) << i;
  EXPECT_EQ(ToHex(Bytes(bytes.end() - 2, bytes.end())), "EF BE");
  // 125 flushed when the DWORD did not fit; the raw block fills the buffer (4 + 124),
  // which is flushed, 128 of the remaining 176 pass straight through, 48 + 2 wait for
  // the close.
  EXPECT_EQ(file.writes, (std::vector<UINT>{125, 128, 128, 50}));
}

TEST(ArchiveStore, SmallBufferSizesAreRaisedTo128) {
  PlainMemFile file;
  {
    CArchive ar(&file, CArchive::store, 1);
    for (int i = 0; i < 40; ++i) ar << DWORD(i);
  }
  EXPECT_EQ(file.writes, (std::vector<UINT>{128, 32}));
}

// Loading

template <typename T>
T LoadOne(const Bytes& bytes) {
  CMemFile file;
  FillFile(file, bytes);
  CArchive ar(&file, CArchive::load);
  T value{};
  ar >> value;
  return value;
}

TEST(ArchiveLoad, StringPrefixForms) {
  struct Case {
    const char* bytes;
    std::u16string expected;
  } cases[] = {
      {"00", u""},                              // the empty 8-bit string
      {"03 61 62 63", u"abc"},                  // 8-bit text
      {"FF FE FF 00", u""},                     // the empty UTF-16 string
      {"FF FE FF 02 61 00 00 D8", u"a\xD800"},  // units kept as they are
      {"FF 02 00 41 42", u"AB"},                // 8-bit, word length
      {"FF FF FF 02 00 00 00 41 42", u"AB"},    // 8-bit, 32-bit length
      {"FF FF FF FF FF FF FF 05 00 00 00 00 00 00 00 68 65 6C 6C 6F", u"hello"},  // 64-bit length, 8-bit width
      {"FF FE FF FF 02 00 41 00 42 00", u"AB"},
      {"FF FE FF FF FF FF 01 00 00 00 5A 00", u"Z"},
      {"FF FE FF FF FF FF FF FF FF FF 01 00 00 00 00 00 00 00 5A 00", u"Z"},
      {"01 80", u"\u20AC"},  // code page 1252: 0x80 is the euro sign
      {"04 E9 9F 81 FF", u"\u00E9\u0178\u0081\u00FF"},  // 0x81 is undefined there: kept as U+0081
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadOne<CString>(Hex(c.bytes)).str(), c.expected) << c.bytes;
  }
}

TEST(ArchiveLoad, The65534UnitString) {
  Bytes bytes = Hex("FF FE FF FF FE FF");
  bytes.resize(bytes.size() + 131068, 0);
  for (size_t i = 6; i < bytes.size(); i += 2) bytes[i] = 'q';
  const CString text = LoadOne<CString>(bytes);
  EXPECT_EQ(text.GetLength(), 65534);
  EXPECT_EQ(text.GetAt(65533), u'q');
}

TEST(ArchiveLoad, RoundTripsOfLengthsAcrossEveryPrefixForm) {
  for (size_t n : {0, 1, 254, 255, 65533, 65534, 65535, 200000}) {
    CString text = Units(n, u'\u00e9');
    if (n) text.SetAt(static_cast<int>(n / 2), 0);
    EXPECT_EQ(LoadOne<CString>(Stored([&](CArchive& ar) { ar << text; })), text) << n;
  }
}

TEST(ArchiveLoad, Counts) {
  CMemFile file;
  FillFile(file, Hex("00 00 FE FF FF FF FF FF 00 00 FF FF 78 56 34 12"));
  CArchive ar(&file, CArchive::load);
  EXPECT_EQ(ar.ReadCount(), 0u);
  EXPECT_EQ(ar.ReadCount(), 65534u);
  EXPECT_EQ(ar.ReadCount(), 65535u);
  EXPECT_EQ(ar.ReadCount(), 0x12345678u);
}

TEST(ArchiveLoad, StringArrayEndsWithExactlyTheStoredLines) {
  struct Case {
    int oldSize;
  } cases[] = {{0}, {1}, {2}, {5}};
  for (const auto& c : cases) {
    CStringArray array;
    for (int i = 0; i < c.oldSize; ++i) array.Add(u"old");
    CMemFile file;
    FillFile(file, Hex("02 00 FF FE FF 01 78 00 FF FE FF 00"));
    CArchive ar(&file, CArchive::load);
    array.Serialize(ar);
    ASSERT_EQ(array.GetSize(), 2) << c.oldSize;
    EXPECT_EQ(array.GetAt(0), u"x");
    EXPECT_EQ(array.GetAt(1), u"");
  }
}

void ExpectArchiveError(const Bytes& bytes, const std::function<void(CArchive&)>& load, int cause,
                        const char16_t* message) {
  CMemFile file;
  FillFile(file, bytes);
  CArchive ar(&file, CArchive::load);
  try {
    load(ar);
    ADD_FAILURE() << "no exception for " << ToHex(bytes);
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, cause) << ToHex(bytes);
    EXPECT_TRUE(e.m_strFileName.IsEmpty());
    CString text;
    e.GetErrorMessage(text);
    EXPECT_EQ(text, message);
  }
}

TEST(ArchiveLoad, EndOfDataAndBadLengths) {
  const char16_t* pastEnd = u"An attempt was made to access an unnamed file past its end.";
  auto str = [](CArchive& ar) {
    CString s;
    ar >> s;
  };
  auto dword = [](CArchive& ar) {
    DWORD d;
    ar >> d;
  };
  ExpectArchiveError(Hex("01 02 03"), dword, 3, pastEnd);
  ExpectArchiveError(Hex(""), str, 3, pastEnd);
  ExpectArchiveError(Hex("FF FE"), str, 3, pastEnd);                    // inside the marker
  ExpectArchiveError(Hex("FF FE FF FF 10"), str, 3, pastEnd);           // inside the prefix
  ExpectArchiveError(Hex("FF FE FF 03 61 00 62 00 63"), str, 3, pastEnd);  // inside the text
  ExpectArchiveError(Hex("05 61 62"), str, 3, pastEnd);
  ExpectArchiveError(Hex("FF FF FF FF FF FF FF 00 00 00 80 00 00 00 00"), str, 1,
                     u"An unknown error occurred while accessing an unnamed file.");
}

TEST(ArchiveLoad, HugeClaimedLengthsFailWithoutReservingThatMuch) {
  // Two gigabytes of text claimed by ten bytes; were the text reserved up front the
  // sanitizer build would refuse the allocation and plain builds would crawl.
  auto str = [](CArchive& ar) {
    CString s;
    ar >> s;
  };
  const char16_t* pastEnd = u"An attempt was made to access an unnamed file past its end.";
  ExpectArchiveError(Hex("FF FE FF FF FF FF FF FF FF 7F 61 00"), str, 3, pastEnd);
  ExpectArchiveError(Hex("FF FF FF FF FF FF FF FF FF FF 7F 00 00 00 00 61"), str, 3, pastEnd);
  // a 32-bit length whose byte count does not fit 32 bits
  CMemFile file;
  FillFile(file, Hex("FF FE FF FF FF FF FE FF FF FF"));
  CArchive ar(&file, CArchive::load);
  CString s;
  EXPECT_THROW(ar >> s, CInvalidArgException);
}

TEST(ArchiveLoad, HostileArrayCountsFailOnTheData) {
  CStringArray array;
  CMemFile file;
  FillFile(file, Hex("FF FF FF FF FF 7F FF FE FF 00"));  // 2^31 - 1 lines, one present
  CArchive ar(&file, CArchive::load);
  EXPECT_THROW(array.Serialize(ar), CArchiveException);
  EXPECT_EQ(array.GetSize(), 1);

  CMemFile negative;
  FillFile(negative, Hex("FF FF 00 00 00 80"));
  CArchive ar2(&negative, CArchive::load);
  array.Add(u"kept");
  EXPECT_THROW(array.Serialize(ar2), CInvalidArgException);
  EXPECT_EQ(array.GetSize(), 2);
}

TEST(ArchiveDirection, MismatchesFailBeforeAnyByteMoves) {
  CMemFile loading;
  FillFile(loading, Hex("AA BB CC DD"));
  {
    CArchive ar(&loading, CArchive::load);
    const char16_t* msg = u"An attempt was made to write to the reading an unnamed file.";
    for (auto store : std::vector<std::function<void()>>{
             [&] { ar << BYTE{1}; }, [&] { ar << DWORD{1}; }, [&] { ar << CString(u"x"); },
             [&] { ar.WriteCount(1); }, [&] { ar.Write("x", 1); }}) {
      try {
        store();
        ADD_FAILURE() << "stored through a loading archive";
      } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, 2);
        CString text;
        e.GetErrorMessage(text);
        EXPECT_EQ(text, msg);
      }
    }
    DWORD d;
    ar >> d;  // nothing was consumed or changed by the failed stores
    EXPECT_EQ(d, 0xDDCCBBAAu);
  }
  CMemFile storing;
  CArchive ar(&storing, CArchive::store);
  ar << BYTE{0x42};
  BYTE b;
  CString s;
  char raw[1];
  EXPECT_THROW(ar >> b, CArchiveException);
  EXPECT_THROW(ar >> s, CArchiveException);
  EXPECT_THROW(ar.ReadCount(), CArchiveException);
  EXPECT_THROW(ar.Read(raw, 1), CArchiveException);
  try {
    ar >> b;
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, 4);
  }
  ar.Close();
  EXPECT_EQ(ToHex(Contents(storing)), "42");
}

TEST(ArchiveDirection, ErrorsNameTheArchivesFile) {
  char pattern[] = "/tmp/talvenor-ar-XXXXXX";
  int fd = ::mkstemp(pattern);
  ASSERT_GE(fd, 0);
  ::close(fd);
  CFile file;
  ASSERT_TRUE(file.Open(CString::FromUtf8(pattern), CFile::modeRead));
  CArchive ar(&file, CArchive::load);
  // The file names itself by its full path: the one given here on Linux, its drive
  // form (Z:\tmp\...) on Windows.
  const std::string name = CFile::FullPath(CString::FromUtf8(pattern)).ToUtf8();
  try {
    ar << BYTE{1};
    ADD_FAILURE();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_strFileName.ToUtf8(), name);
    EXPECT_EQ(std::string(e.what()), std::string("An attempt was made to write to the reading ") + name + ".");
  }
  ar.Close();
  file.Close();
  ::unlink(pattern);
}

TEST(ArchiveLoad, RefillsAcrossTheBufferFromAFileThatDeliversLittleAtATime) {
  // The file hands out 3 bytes a read: every item needs several reads to complete.
  const Bytes stored = Stored([](CArchive& ar) {
    for (int i = 0; i < 50; ++i) ar << DWORD(i * 1000);
    ar << Units(400, u'z');
    ar << CString(u"end");
  });
  PlainMemFile file(3);
  FillFile(file, stored);
  CArchive ar(&file, CArchive::load, 128);
  for (int i = 0; i < 50; ++i) {
    DWORD d;
    ar >> d;
    ASSERT_EQ(d, DWORD(i * 1000));
  }
  CString text, end;
  ar >> text >> end;
  EXPECT_EQ(text, Units(400, u'z'));
  EXPECT_EQ(end, u"end");
}

TEST(ArchiveLoad, FlushPutsTheFileJustBehindTheLastByteConsumed) {
  for (bool direct : {false, true}) {
    PlainMemFile plain;
    CMemFile memory;
    CMemFile& file = direct ? memory : plain;
    FillFile(file, Hex("01 02 03 04 05 06 07 08 09"));
    CArchive ar(&file, CArchive::load);
    WORD w;
    ar >> w;
    ar.Close();
    EXPECT_EQ(file.GetPosition(), 2u) << direct;
  }
}

}  // namespace

TEST(StringHeader, StoreAndLoadMirrorEachOther) {
  struct Case {
    ULONGLONG units;
    const char* bytes;  // after the marker FF FE FF
  } cases[] = {
      {0, "00"},
      {254, "FE"},
      {255, "FF FF 00"},
      {65533, "FF FD FF"},
      {65534, "FF FF FF FE FF 00 00"},
      {0x7FFFFFFF, "FF FF FF FF FF FF 7F"},
  };
  for (const auto& c : cases) {
    const Bytes stored = Stored([&](CArchive& ar) { ar.WriteStringHeader(c.units); });
    EXPECT_EQ(ToHex(stored), ToHex(Concat({Hex("FF FE FF"), Hex(c.bytes)}))) << c.units;
    CMemFile file;
    FillFile(file, stored);
    CArchive ar(&file, CArchive::load);
    const CArchive::StringHeader header = ar.ReadStringHeader();
    EXPECT_EQ(header.length, c.units);
    EXPECT_TRUE(header.wide);
  }
  EXPECT_THROW(Stored([](CArchive& ar) { ar.WriteStringHeader(0x80000000u); }), CInvalidArgException);
}

TEST(StringHeader, EightBitAndSixtyFourBitFormsLoad) {
  struct Case {
    const char* bytes;
    ULONGLONG length;
    bool wide;
  } cases[] = {
      {"03", 3, false},
      {"FF 00 01", 256, false},
      {"FF FF FF 10 00 00 00", 16, false},
      {"FF FF FF FF FF FF FF 05 00 00 00 00 00 00 00", 5, false},
      {"FF FE FF FF FF FF FF FF FF FF 06 00 00 00 00 00 00 00", 6, true},
  };
  for (const auto& c : cases) {
    CMemFile file;
    FillFile(file, Hex(c.bytes));
    CArchive ar(&file, CArchive::load);
    const CArchive::StringHeader header = ar.ReadStringHeader();
    EXPECT_EQ(header.length, c.length) << c.bytes;
    EXPECT_EQ(header.wide, c.wide) << c.bytes;
  }
  // The 64-bit store twin writes the form the 64-bit load reads.
  EXPECT_EQ(ToHex(Stored([](CArchive& ar) { ar << ULONGLONG{0x0102030405060708}; })), "08 07 06 05 04 03 02 01");
}
