#include "reader/record_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/sample_records.h"

namespace {

// A record as the request tool writes it on Linux.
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

std::vector<std::string> Items(const MachineTag& tag) {
  std::vector<std::string> items;
  for (const DoubtfulItem& d : CheckRecord(tag)) items.push_back(d.item);
  return items;
}

// Every form the tool writes, on Windows (both platform families, with and without a
// service pack) and on Linux, is taken as it is.
TEST(CheckRecord, RecordsAsTheToolWritesThemAreNotDoubted) {
  struct Case {
    const char* what;
    std::function<void(MachineTag&)> fill;
  };
  const Case cases[] = {
      {"Linux", FillLinuxRecord},
      {"Windows NT with a service pack", testsupport::FillTypicalRecord},
      {"Windows 95/98, no service pack, every item absent but the system",
       [](MachineTag& tag) {
         tag.m_bCpuSerial = tag.m_bMacAddress = tag.m_bVolumeSerial = 0;
         tag.m_strProcessor = u"OverDrive Processor, unknown Family, Model 15, Stepping 0";
         tag.m_astrSystemInfo.Add(u"0.00 bytes Total Physical Memory, 999.00 bytes Avail. Physical Memory");
         tag.m_astrSystemInfo.Add(u"Windows 95/98, v4.10.1998");
         tag.m_astrSystemInfo.Add(tag.m_strProcessor);
       }},
      {"Windows NT, negative numbers, kilobytes",
       [](MachineTag& tag) {
         FillLinuxRecord(tag);
         tag.m_bCpuSerial = 1;
         tag.m_strCpuSerial = u"-1412610938-4660-0";
         tag.m_astrSystemInfo[0] = u"1000.00 kilobytes Total Physical Memory, 2.15 gigabytes Avail. Physical Memory";
         tag.m_astrSystemInfo[1] = u"Windows NT/2000, v10.0.19045";
         tag.m_strVolumeSerial = u"2147483647";
       }},
      {"nothing wanted at all",
       [](MachineTag& tag) { tag.m_bCpuSerial = tag.m_bSystemInfo = tag.m_bMacAddress = tag.m_bVolumeSerial = 0; }},
  };
  for (const Case& c : cases) {
    MachineTag tag;
    c.fill(tag);
    EXPECT_EQ(Items(tag), std::vector<std::string>{}) << c.what;
  }
}

// One change away from a good record, each item is doubted on its own.
TEST(CheckRecord, EachItemThatCannotBeRightIsNamed) {
  struct Case {
    const char* what;
    std::function<void(MachineTag&)> change;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"a flag of 2", [](MachineTag& t) { t.m_bMacAddress = 2; }, {"adapter address flag"}},
      {"an absent item with a text", [](MachineTag& t) { t.m_strCpuSerial = u"1-2-0"; }, {"processor serial number"}},
      {"a processor serial of two numbers",
       [](MachineTag& t) { t.m_bCpuSerial = 1, t.m_strCpuSerial = u"1574-2049"; }, {"processor serial number"}},
      {"a processor serial beyond 32 bits",
       [](MachineTag& t) { t.m_bCpuSerial = 1, t.m_strCpuSerial = u"2147483648-1-0"; }, {"processor serial number"}},
      {"lower-case hexadecimal", [](MachineTag& t) { t.m_strMacAddress = u"02-fc-00-00-00-01"; }, {"adapter address"}},
      {"an address of five pairs", [](MachineTag& t) { t.m_strMacAddress = u"02-FC-00-00-01"; }, {"adapter address"}},
      {"a volume serial of 0", [](MachineTag& t) { t.m_strVolumeSerial = u"0"; }, {"volume serial number"}},
      {"a volume serial with a leading zero", [](MachineTag& t) { t.m_strVolumeSerial = u"0123"; }, {"volume serial number"}},
      {"a volume serial beyond 32 bits", [](MachineTag& t) { t.m_strVolumeSerial = u"-2147483649"; }, {"volume serial number"}},
      {"a damaged digit", [](MachineTag& t) { t.m_strVolumeSerial = u"-8616\u0138156"; }, {"volume serial number"}},
      {"a replacement character", [](MachineTag& t) { t.m_astrSystemInfo[1] = u"Linux, v6.18.44 Debian\uFFFD"; },
       {"system description line 2"}},
      {"a lone surrogate", [](MachineTag& t) { t.m_astrSystemInfo[1] = CString(std::u16string{u'L', 0xDC01}); },
       {"system description line 2"}},
      {"a control character in the system's name",
       [](MachineTag& t) { t.m_astrSystemInfo[1] = u"Linux, v6.18.44 Debian\u001b[2J"; }, {"system description line 2"}},
      {"another platform", [](MachineTag& t) { t.m_astrSystemInfo[1] = u"Lin\uBC75x, v6.18.44 Debian GNU/Linux 12"; },
       {"system description line 2"}},
      {"a service pack text of 128 characters",
       [](MachineTag& t) { t.m_astrSystemInfo[1] = CString(u"Windows NT/2000, v5.1.2600 ") + CString(std::u16string(128, u'S')); },
       {"system description line 2"}},
      {"1.00 bytes", [](MachineTag& t) { t.m_astrSystemInfo[0] = u"1.00 bytes Total Physical Memory, 1.00 byte Avail. Physical Memory"; },
       {"system description line 1"}},
      {"5.00 gigabytes", [](MachineTag& t) { t.m_astrSystemInfo[0] = u"5.00 gigabytes Total Physical Memory, 1.00 byte Avail. Physical Memory"; },
       {"system description line 1"}},
      {"a size with one decimal", [](MachineTag& t) { t.m_astrSystemInfo[0] = u"4.3 gigabytes Total Physical Memory, 1.00 byte Avail. Physical Memory"; },
       {"system description line 1"}},
      {"a size of five digits", [](MachineTag& t) { t.m_astrSystemInfo[0] = u"10000.00 bytes Total Physical Memory, 1.00 byte Avail. Physical Memory"; },
       {"system description line 1"}},
      {"a version that ends in a blank", [](MachineTag& t) { t.m_astrSystemInfo[1] = u"Linux, v6.18.44 "; },
       {"system description line 2"}},
      {"a processor serial with minus zero", [](MachineTag& t) { t.m_bCpuSerial = 1, t.m_strCpuSerial = u"1--0-3"; },
       {"processor serial number"}},
      {"more after the stepping", [](MachineTag& t) { t.m_strProcessor = t.m_astrSystemInfo[2] = u"Original OEM Processor, P6 Family, Model 7, Stepping 10x"; },
       {"system description line 3"}},
      {"model 16", [](MachineTag& t) { t.m_strProcessor = t.m_astrSystemInfo[2] = u"Original OEM Processor, P6 Family, Model 16, Stepping 1"; },
       {"system description line 3"}},
      {"a processor description unlike the last line",
       [](MachineTag& t) { t.m_strProcessor = u"Dual Processor, P6 Family, Model 7, Stepping 1"; }, {"processor description"}},
      {"two lines", [](MachineTag& t) { t.m_astrSystemInfo.SetSize(2); }, {"system description lines"}},
      {"lines though the flag says absent", [](MachineTag& t) { t.m_bSystemInfo = 0, t.m_strProcessor = u""; },
       {"system description lines"}},
      {"a long line is no line of the tool's",
       [](MachineTag& t) { t.m_astrSystemInfo[0] = CString(std::u16string(100000, u'9')); }, {"system description line 1"}},
  };
  for (const Case& c : cases) {
    MachineTag tag;
    FillLinuxRecord(tag);
    c.change(tag);
    EXPECT_EQ(Items(tag), c.items) << c.what;
  }
}

}  // namespace
