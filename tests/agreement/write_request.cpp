// Writes one fixed request through the build's own ArchiveCryptic::Store, for the
// test that Linux and Windows programs read each other's requests alike:
//   write_request KEYFILE PATH
#include <cstdio>
#include <filesystem>

#include "archive/archive_cryptic.h"
#include "classlib/exceptions.h"
#include "machine/machine_tag.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_request KEYFILE PATH\n");
    return 2;
  }
  try {
    MachineTag tag;
    tag.m_nTagWord = 0x01020304;
    tag.m_bCpuSerial = 1;
    tag.m_strCpuSerial = u"2005419142-21862-0";
    tag.m_bSystemInfo = 1;
    tag.m_strProcessor = u"Original OEM Processor, P6 Family, Model 8, Stepping 6";
    tag.m_astrSystemInfo.Add(u"536.87 megabytes Total Physical Memory, 268.44 megabytes Avail. Physical Memory");
    tag.m_astrSystemInfo.Add(u"Windows NT/2000, v6.1.7601 Service Pack 1");
    tag.m_astrSystemInfo.Add(tag.m_strProcessor);
    tag.m_bMacAddress = 1;
    tag.m_strMacAddress = u"00-1A-2B-3C-4D-5E";
    tag.m_bVolumeSerial = 1;
    tag.m_strVolumeSerial = u"-1056969216";
    // Letters outside every 8-bit code page, and a pair beyond the basic plane.
    tag.m_strName = u"Zem\u00f6ra \u03a9\u03bc\u03ad\u03b3\u03b1 \U0001F600";
    tag.m_strCompany = u"Talvenor \u201cTest\u201d Ltd.";
    ArchiveCryptic writer{std::filesystem::path(argv[1])};
    writer.m_strPathName = CString::FromUtf8(argv[2]);
    writer.m_pObject = &tag;
    return writer.Store() == 1 ? 0 : 1;
  } catch (const CException& e) {
    std::fprintf(stderr, "write_request: %s\n", e.what());
    return 1;
  }
}
