// Writes COUNT request files into FOLDER with the request writer: this machine's
// tag, each file with its own name and company. Usage: talvenor-bench-requests FOLDER COUNT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archive_cryptic.h"
#include "classlib/exceptions.h"
#include "machine/machine_tag.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER COUNT\n", argv[0]);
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
