#include "machine/machine_tag.h"

#include <gtest/gtest.h>

#include <memory>

#include "../archive/archive_test_util.h"
#include "tests/support/expect_record.h"
#include "tests/support/sample_records.h"
#include "tests/support/temp_folder.h"

namespace {

// The default record, item by item.
const char* kDefaultRecord =
    "00 "
    "00 00 00 00 "
    "01 00 00 00 FF FE FF 00 "
    "01 00 00 00 FF FE FF 00 "
    "01 00 00 00 FF FE FF 00 "
    "01 00 00 00 FF FE FF 00 "
    "FF FE FF 00 FF FE FF 00 "
    "00 00";

using testsupport::ExpectSameRecord;
using testsupport::FillSampleRecord;

void Load(MachineTag& tag, const Bytes& bytes) {
  CMemFile file;
  FillFile(file, bytes);
  CArchive ar(&file, CArchive::load);
  tag.Serialize(ar);
}

TEST(MachineTagStore, ADefaultRecordIsThe47ByteStream) {
  MachineTag tag;
  const Bytes bytes = Stored([&](CArchive& ar) { tag.Serialize(ar); });
  EXPECT_EQ(bytes.size(), 47u);
  EXPECT_EQ(ToHex(bytes), ToHex(Hex(kDefaultRecord)));
}

TEST(MachineTagStore, FieldsStandInStreamOrderFlagsBeforeTexts) {
  MachineTag tag;
  tag.m_nTagWord = 0;
  tag.m_bCpuSerial = 0;
  tag.m_strProcessor = u"P";
  tag.m_strMacAddress = u"00-1A-2B-3C-4D-5E";
  tag.m_bVolumeSerial = 0;
  tag.m_strName = u"Ann";
  tag.m_strCompany = u"Co";
  tag.m_astrSystemInfo.Add(u"m");
  tag.m_astrSystemInfo.Add(u"o");
  tag.m_astrSystemInfo.Add(u"P");
  Bytes mac = Hex("FF FE FF 11");
  for (char16_t c : std::u16string(u"00-1A-2B-3C-4D-5E")) mac.insert(mac.end(), {static_cast<BYTE>(c), 0});
  const Bytes expected = Concat({Hex("00 00 00 00 00 00 00 00 00 FF FE FF 00"),   // no processor serial
                                 Hex("01 00 00 00 FF FE FF 01 50 00"),              // processor line
                                 Hex("01 00 00 00"), mac,                           // adapter address
                                 Hex("00 00 00 00 FF FE FF 00"),                    // no volume serial
                                 Hex("FF FE FF 03 41 00 6E 00 6E 00 FF FE FF 02 43 00 6F 00"),
                                 Hex("03 00 FF FE FF 01 6D 00 FF FE FF 01 6F 00 FF FE FF 01 50 00")});
  EXPECT_EQ(ToHex(Stored([&](CArchive& ar) { tag.Serialize(ar); })), ToHex(expected));
}

TEST(MachineTagLoad, TheDefaultStreamResetsAnyRecord) {
  MachineTag tag, fresh;
  FillSampleRecord(tag);
  Load(tag, Hex(kDefaultRecord));
  ExpectSameRecord(tag, fresh);
}

TEST(MachineTagLoad, LeadingByteIsIgnoredAndFlagsKeepTheirValue) {
  Bytes bytes = Hex(kDefaultRecord);
  bytes[0] = 0xA5;
  bytes[5] = 0x02;  // processor serial flag
  bytes[13] = 0xFF;  // system description flag, 0x000000FF
  MachineTag tag;
  Load(tag, bytes);
  EXPECT_EQ(tag.m_bCpuSerial, 2);
  EXPECT_EQ(tag.m_bSystemInfo, 0xFF);
  EXPECT_EQ(tag.m_nTagWord, 0);
}

TEST(MachineTagLoad, ATruncatedStreamFailsAndKeepsTheRest) {
  MachineTag tag, sample;
  FillSampleRecord(tag);
  FillSampleRecord(sample);
  try {
    Load(tag, Hex("00"));
    FAIL() << "no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
  EXPECT_EQ(tag.m_nTagWord, sample.m_nTagWord);
  EXPECT_EQ(tag.m_strName, sample.m_strName);

  // cut inside the lines: the items before are loaded, the array took the new count
  Bytes bytes = Hex(kDefaultRecord);
  bytes.resize(bytes.size() - 2);
  bytes.insert(bytes.end(), {0x03, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 0x41, 0x00});
  MachineTag partial;
  FillSampleRecord(partial);
  EXPECT_THROW(Load(partial, bytes), CArchiveException);
  EXPECT_TRUE(partial.m_strName.IsEmpty());
  EXPECT_EQ(partial.m_astrSystemInfo.GetAt(0), u"A");
}

TEST(MachineTagLoad, FilledRecordsRoundTripOverMemoryAndDiskFiles) {
  MachineTag tag;
  FillSampleRecord(tag);
  // Texts long enough for the word length prefix, one with a zero unit inside.
  tag.m_strName = CString(std::u16string(300, u'N'));
  tag.m_strCompany = CString(std::u16string(u"Ac\0me \U0001F600 \u00e9", 11));
  const Bytes bytes = Stored([&](CArchive& ar) { tag.Serialize(ar); });
  MachineTag fromMemory;
  Load(fromMemory, bytes);
  ExpectSameRecord(fromMemory, tag);

  const testsupport::TempFolder folder("tag");
  const CString path = folder.Path("tag.bin");
  {
    CFile out;
    ASSERT_TRUE(out.Open(path, CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&out, CArchive::store);
    tag.Serialize(ar);
    ar.Close();
    out.Close();
  }
  MachineTag fromDisk;
  CFile in;
  ASSERT_TRUE(in.Open(path, CFile::modeRead));
  CArchive ar(&in, CArchive::load);
  fromDisk.Serialize(ar);
  ExpectSameRecord(fromDisk, tag);
}

TEST(MachineTagClass, RegisteredByNameWithSchemaZero) {
  const CRuntimeClass* cls = CRuntimeClass::FromName("MachineTag");
  ASSERT_EQ(cls, &MachineTag::classMachineTag);
  EXPECT_EQ(cls->m_wSchema, 0u);
  std::unique_ptr<CObject> made(cls->CreateObject());
  ASSERT_TRUE(made->IsKindOf(&MachineTag::classMachineTag));
  MachineTag fresh;
  ExpectSameRecord(*static_cast<MachineTag*>(made.get()), fresh);
}

// The wanted-items tag of every request: the four flags set, nothing else touched.
TEST(MachineTagItems, WantEveryItemSetsTheFourFlagsOnly) {
  MachineTag wanted;
  FillSampleRecord(wanted);
  wanted.m_bCpuSerial = 0;
  wanted.m_bSystemInfo = 7;
  wanted.m_bMacAddress = 0;
  wanted.m_bVolumeSerial = -1;
  WantEveryItem(wanted);
  MachineTag expected;
  FillSampleRecord(expected);
  expected.m_bCpuSerial = 1;
  expected.m_bSystemInfo = 1;
  expected.m_bMacAddress = 1;
  expected.m_bVolumeSerial = 1;
  ExpectSameRecord(wanted, expected);
}

}  // namespace
