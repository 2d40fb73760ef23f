#include "tests/support/sample_records.h"

#include <string>

namespace testsupport {

void FillSampleRecord(MachineTag& tag) {
  tag.m_nTagWord = -7;
  tag.m_bCpuSerial = 2;
  tag.m_strCpuSerial = u"2005419142-21862-0";
  tag.m_bSystemInfo = -1;
  tag.m_strProcessor = u"Original OEM Processor, P6 Family, Model 8, Stepping 6";
  tag.m_bMacAddress = 0;
  tag.m_strMacAddress = u"00-1A-2B-3C-4D-5E";
  tag.m_bVolumeSerial = 1;
  tag.m_strVolumeSerial = u"-1056969216";
  tag.m_strName = CString(std::u16string{u'A', u'n', u'n', 0x0000, u'B', 0x001F, 0xD800, u'C', 0xD83D, 0xDE00, 0xDC00,
                                         u'"', u'\\', u'\n', 0xE9});
  tag.m_strCompany = u"Zemora Caf\u00E9 Ltd";
  tag.m_astrSystemInfo.Add(u"536.87 megabytes Total Physical Memory, 268.44 megabytes Avail. Physical Memory");
  tag.m_astrSystemInfo.Add(u"Linux, v6.1.0 Debian GNU/Linux 12 (bookworm)");
  tag.m_astrSystemInfo.Add(u"Original OEM Processor, P6 Family, Model 8, Stepping 6");
}

void FillTypicalRecord(MachineTag& tag) {
  tag.m_strCpuSerial = u"1574-2049-0";
  tag.m_strProcessor = u"Original OEM Processor, P6 Family, Model 15, Stepping 11";
  tag.m_strMacAddress = u"00-1A-2B-3C-4D-5E";
  tag.m_strVolumeSerial = u"1215674398";
  tag.m_strName = u"Ann Example";
  tag.m_strCompany = u"Example Engineering Ltd";
  tag.m_astrSystemInfo.Add(u"2.00 gigabytes Total Physical Memory, 1.20 gigabytes Avail. Physical Memory");
  tag.m_astrSystemInfo.Add(u"Windows NT/2000, v5.1.2600 Service Pack 3");
  tag.m_astrSystemInfo.Add(tag.m_strProcessor);
}

}  // namespace testsupport
