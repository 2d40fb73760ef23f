// Writes COUNT request files into FOLDER with the request writer: this machine's
// tag, each file with its own name and company; with "machines", each file also from a
// machine of its own (its adapter address and volume serial number made of its number),
// as the request history sees a desk's mail.
// Usage: talvenor-bench-requests FOLDER COUNT [machines]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archive_cryptic.h"
#include "classlib/exceptions.h"
#include "machine/machine_tag.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "machines")) {
    std::fprintf(stderr, "usage: %s FOLDER COUNT [machines]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  try {
    MachineTag wanted;
    MachineTag tag;
    tag.Collect(wanted);
    ArchiveCryptic writer;
    writer.m_pObject = &tag;
    for (long i = 0; i < count; ++i) {
      tag.m_strName.Format(u"Customer %d", static_cast<int>(i));
      tag.m_strCompany.Format(u"Company %d of Somewhere Ltd", static_cast<int>(i % 977));
      if (argc == 4) {
        tag.m_bMacAddress = 1;
        tag.m_strMacAddress.Format(u"02-00-%02X-%02X-%02X-%02X", static_cast<unsigned>((i >> 24) & 255),
                                   static_cast<unsigned>((i >> 16) & 255), static_cast<unsigned>((i >> 8) & 255),
                                   static_cast<unsigned>(i & 255));
        tag.m_bVolumeSerial = 1;
        tag.m_strVolumeSerial.Format(u"%d", static_cast<int>(1215674398 + i));
        // The processor description alone would make every file one machine.
        tag.m_bCpuSerial = 1;
        tag.m_strCpuSerial.Format(u"%d-%d-0", static_cast<int>(1000 + i), static_cast<int>(i % 65536));
      }
      char name[48];
      std::snprintf(name, sizeof name, "/request-%05ld.qrx", i);
      writer.m_strPathName = CString::FromUtf8(folder + name);
      if (writer.Store() != 1) return 1;
    }
  } catch (const CException& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
