// Writes a few real request files, encoded as the request writer encodes them with the
// default key setting, into the folder given: the fuzzer's seed corpus.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "classlib/cstring.h"
#include "machine/machine_tag.h"

namespace {

// The request file for tag, as the request writer makes it.
bool Write(ArchiveCryptic& cipher, MachineTag& tag, const std::filesystem::path& path) {
  const std::vector<BYTE> bytes = EncodeRequest(tag, cipher);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

void FillTypical(MachineTag& tag) {
  tag.m_bCpuSerial = 0;
  tag.m_strProcessor = u"Original OEM Processor, P6 Family, Model 8, Stepping 6";
  tag.m_strMacAddress = u"00-1A-2B-3C-4D-5E";
  tag.m_strVolumeSerial = u"305419896";
  tag.m_strName = u"Ann Example";
  tag.m_strCompany = u"Zemora Ltd";
  tag.m_astrSystemInfo.Add(u"536.87 megabytes Total Physical Memory, 268.44 megabytes Avail. Physical Memory");
  tag.m_astrSystemInfo.Add(u"Linux, v6.1.0 Debian GNU/Linux 12 (bookworm)");
  tag.m_astrSystemInfo.Add(tag.m_strProcessor);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  try {
    std::filesystem::create_directories(folder);
    ArchiveCryptic key(RequestKey::Load().value());
    bool ok = true;

    MachineTag defaults;
    ok &= Write(key, defaults, folder / "default.qrx");

    MachineTag typical;
    FillTypical(typical);
    ok &= Write(key, typical, folder / "typical.qrx");

    // Past one key length, with the word prefix and awkward code units.
    MachineTag awkward;
    FillTypical(awkward);
    awkward.m_bCpuSerial = 1;
    awkward.m_strCpuSerial = u"2005419142-21862-0";
    awkward.m_strName = CString(std::u16string(300, u'n'));
    awkward.m_strCompany = CString(std::u16string{u'A', 0, 0x1F, 0xD800, 0xD83D, 0xDE00, 0xDC00, u'"'});
    ok &= Write(key, awkward, folder / "awkward.qrx");

    MachineTag absent;
    absent.m_bCpuSerial = absent.m_bMacAddress = absent.m_bVolumeSerial = 0;
    absent.m_strProcessor = u"OverDrive Processor, P6 Family, Model 3, Stepping 2";
    absent.m_astrSystemInfo.Add(u"1.00 gigabytes Total Physical Memory, 512.00 megabytes Avail. Physical Memory");
    absent.m_astrSystemInfo.Add(u"Windows NT/2000, v5.1.2600 Service Pack 3");
    absent.m_astrSystemInfo.Add(absent.m_strProcessor);
    ok &= Write(key, absent, folder / "absent-items.qrx");
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << '\n';
    return 1;
  }
}
