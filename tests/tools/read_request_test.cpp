// ReadRequest: a request's bytes to its record, its doubtful items or its failure,
// with no file and no command line in between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_cryptic.h"
#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "machine/machine_tag.h"
#include "reader/read_request.h"

namespace {

// A record as the request tool writes it on Linux: nothing in it is doubtful.
void FillLinuxRecord(MachineTag& tag) {
  tag.m_bCpuSerial = 0;
  tag.m_strProcessor = u"Original OEM Processor, P6 Family, Model 7, Stepping 1";
  tag.m_astrSystemInfo.Add(u"4.29 gigabytes Total Physical Memory, 1.00 byte Avail. Physical Memory");
  tag.m_astrSystemInfo.Add(u"Linux, v6.18.44 Debian GNU/Linux 12 (bookworm)");
  tag.m_astrSystemInfo.Add(tag.m_strProcessor);
  tag.m_strMacAddress = u"02-FC-00-00-00-01";
  tag.m_strVolumeSerial = u"-1082137468";
  tag.m_strName = u"Ann";
  tag.m_strCompany = u"Engines";
}

ArchiveCryptic& Cipher() {
  static ArchiveCryptic cipher(RequestKey::Load().value());
  return cipher;
}

std::vector<BYTE> Encoded(void (*change)(MachineTag&)) {
  MachineTag tag;
  FillLinuxRecord(tag);
  if (change) change(tag);
  return EncodeRequest(tag, Cipher());
}

TEST(ReadRequest, GivesTheRecordAndItsDoubtfulItemsOrTheFailureNamingTheFile) {
  struct Case {
    const char* what;
    void (*change)(MachineTag&);
    std::size_t extraBytes;  // appended after the request
    bool reads;
    std::vector<std::string> doubtful;  // items, in stored order
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"as written", nullptr, 0, true, {}, ""},
      {"a doubtful volume serial", [](MachineTag& t) { t.m_strVolumeSerial = u"0"; }, 0, true,
       {"volume serial number"}, ""},
      {"a byte left over", nullptr, 1, false, {},
       "r.qrx: 1 byte left over after the request; not a request made with this key?"},
      {"three bytes left over", nullptr, 3, false, {},
       "r.qrx: 3 bytes left over after the request; not a request made with this key?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = Encoded(c.change);
    bytes.insert(bytes.end(), c.extraBytes, BYTE{0x5a});
    RequestRecord record;
    const RequestResult read = ReadRequest(bytes, "r.qrx", Cipher(), record);
    ASSERT_EQ(read.has_value(), c.reads) << (read ? "" : read.error().message);
    if (!c.reads) {
      EXPECT_EQ(read.error().message, c.reason);
      continue;
    }
    EXPECT_EQ(record.tag.m_strName, CString(u"Ann"));
    EXPECT_EQ(record.tag.m_astrSystemInfo.GetSize(), 3);
    std::vector<std::string> items;
    for (const DoubtfulItem& item : record.doubtful) items.push_back(item.item);
    EXPECT_EQ(items, c.doubtful);
  }
}

// A request cut short loads only its first items: the archive's words, with the name
// given in place of the file's.
TEST(ReadRequest, ARequestCutShortFailsWithTheNameGiven) {
  std::vector<BYTE> bytes = Encoded(nullptr);
  bytes.resize(bytes.size() / 2);
  RequestRecord record;
  const RequestResult read = ReadRequest(bytes, "standard input", Cipher(), record);
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().message.find("standard input"), std::string::npos) << read.error().message;
  EXPECT_TRUE(record.doubtful.empty());
}

}  // namespace
