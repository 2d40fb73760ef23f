#pragma once

// Pairs of records and the verdicts talvenor-read --compare gives them, shared by the
// comparison's tests and the page's fixtures.

#include <string>
#include <vector>

#include "machine/machine_tag.h"

namespace testsupport {

/// A record's items; an empty text with its flag 0 is an item left out.
struct RecordItems {
  std::u16string cpuSerial;
  int cpuFlag = 0;
  int systemFlag = 1;  // governs the processor description and the lines
  std::u16string processor = u"Original OEM Processor, P6 Family, Model 8, Stepping 6";
  std::u16string memory = u"4.29 gigabytes Total Physical Memory, 1.20 gigabytes Avail. Physical Memory";
  std::u16string os = u"Windows NT/2000, v10.0.19045";
  std::u16string mac = u"00-1A-2B-3C-4D-5E";
  int macFlag = 1;
  std::u16string volume = u"-1056969216";
  int volumeFlag = 1;
  std::u16string name = u"Ada Zem\u00f6ra";
  std::u16string company = u"Talvenor Ltd.";
};

inline void FillRecord(MachineTag& tag, const RecordItems& items) {
  tag.m_bCpuSerial = items.cpuFlag;
  tag.m_strCpuSerial = items.cpuSerial.c_str();
  tag.m_bSystemInfo = items.systemFlag;
  tag.m_strProcessor = items.processor.c_str();
  tag.m_astrSystemInfo.Add(items.memory.c_str());
  tag.m_astrSystemInfo.Add(items.os.c_str());
  tag.m_astrSystemInfo.Add(items.processor.c_str());
  tag.m_bMacAddress = items.macFlag;
  tag.m_strMacAddress = items.mac.c_str();
  tag.m_bVolumeSerial = items.volumeFlag;
  tag.m_strVolumeSerial = items.volume.c_str();
  tag.m_strName = items.name.c_str();
  tag.m_strCompany = items.company.c_str();
}

struct ComparePair {
  const char* what;  // also the fixtures' file names: WHAT-old.qrx, WHAT-new.qrx
  RecordItems oldItems;
  RecordItems newItems;
  std::string verdict;
  int status;
};

inline std::vector<ComparePair> ComparePairs() {
  const RecordItems base;
  auto with = [&](auto change) {
    RecordItems items = base;
    change(items);
    return items;
  };
  return {
      {"same", base,
       with([](RecordItems& r) {
         r.memory = u"4.29 gigabytes Total Physical Memory, 2.75 gigabytes Avail. Physical Memory";
         r.name = u"Ada Zem\u00f6ra (again)";
         r.company = u"Another Ltd.";
       }),
       "same machine", 0},
      {"adapter-replaced", base, with([](RecordItems& r) { r.mac = u"00-1A-2B-3C-4D-99"; }),
       "same machine, 1 item changed (adapter address)", 4},
      {"reinstalled", base,
       with([](RecordItems& r) {
         r.volume = u"1234567890";
         r.os = u"Windows NT/2000, v10.0.22631";
       }),
       "same machine, 2 items changed (operating-system line, volume serial number)", 4},
      {"memory-upgraded", base,
       with([](RecordItems& r) {
         r.memory = u"8.59 gigabytes Total Physical Memory, 6.00 gigabytes Avail. Physical Memory";
       }),
       "same machine, 1 item changed (memory total)", 4},
      {"different-machine", base,
       with([](RecordItems& r) {
         r.processor = u"Original OEM Processor, Pentium 4 Family, Model 2, Stepping 9";
         r.mac = u"00-50-56-C0-00-08";
         r.volume = u"-77";
       }),
       "different machine", 5},
      {"processor-and-adapter", base,
       with([](RecordItems& r) {
         r.processor = u"Original OEM Processor, Pentium 4 Family, Model 2, Stepping 9";
         r.mac = u"00-50-56-C0-00-08";
       }),
       "different machine", 5},
      {"processor-serial", with([](RecordItems& r) { r.cpuSerial = u"1-2-3"; r.cpuFlag = 1; }),
       with([](RecordItems& r) { r.cpuSerial = u"4-5-6"; r.cpuFlag = 1; }),
       "same machine, 1 item changed (processor serial number)", 4},
      {"adapter-not-in-new", base, with([](RecordItems& r) { r.mac.clear(); r.macFlag = 0; }), "same machine", 0},
      {"volume-not-in-old", with([](RecordItems& r) { r.volume.clear(); r.volumeFlag = 0; }), base, "same machine",
       0},
      {"adapter-missing-volume-changed", base,
       with([](RecordItems& r) {
         r.mac.clear();
         r.macFlag = 0;
         r.volume = u"99";
       }),
       "same machine, 1 item changed (volume serial number)", 4},
      {"only-processor-left-changed", with([](RecordItems& r) { r.macFlag = 0; r.mac.clear(); }),
       with([](RecordItems& r) {
         r.volumeFlag = 0;
         r.volume.clear();
         r.processor = u"Original OEM Processor, Pentium 4 Family, Model 2, Stepping 9";
       }),
       "different machine", 5},
      // Nothing that identifies a machine is in both: no verdict of the same machine.
      {"no-anchor-in-both", with([](RecordItems& r) { r.systemFlag = 0; r.macFlag = 0; r.mac.clear(); }),
       with([](RecordItems& r) { r.volumeFlag = 0; r.volume.clear(); }), "different machine", 5},
  };
}

}  // namespace testsupport
