/*
 * Serialises, collects and explains the MachineTag record, all driven by the kRecordItems table.
 * Serialize walks the table in stored order and reaches each item through its member pointer. A
 * compile-time check makes sure the probed flags hold the steps 1 to n exactly once.
 * ExplainMissingItems walks those steps and asks each absent item's whyMissing again. Collect
 * copies the wanted flags and then runs the probes in step order, and each Read method clears its
 * flag first, so a failed probe leaves it 0.
 */
#include "machine/machine_tag.h"

#include <cstring>

#include "machine/platform.h"
#include "machine/probes.h"
#include "machine/system_snapshot.h"

namespace {
CObject* CreateMachineTag() { return new MachineTag; }
}  // namespace

const CRuntimeClass MachineTag::classMachineTag = {"MachineTag", 0, &CreateMachineTag, &CObject::classCObject};

// Enters "MachineTag" into the registry of serialisable classes at program start.
static const CClassRegistration registerMachineTag(&MachineTag::classMachineTag);

MachineTag::MachineTag()
    : m_nTagWord(0), m_bCpuSerial(1), m_bSystemInfo(1), m_bMacAddress(1), m_bVolumeSerial(1) {}

MachineTag::~MachineTag() = default;

const CRuntimeClass* MachineTag::GetRuntimeClass() const { return &classMachineTag; }

// The direction is read once and holds for every item, so one table drives both the store and the
// load.
void MachineTag::Serialize(CArchive& ar) {
  // One question, before the first item; the items then go one way.
  const bool storing = ar.IsStoring();
  for (const RecordItem& item : kRecordItems) {
    switch (item.kind) {
      case RecordItemKind::leadingByte:
        if (storing) {
          // Always stored as 0; on load the byte is read only to keep the stream aligned, and its
          // value is dropped.
          ar << static_cast<BYTE>(0);
        } else {
          BYTE ignored;
          ar >> ignored;
        }
        break;
      case RecordItemKind::integer:
      case RecordItemKind::flag:
        if (storing) {
          ar << this->*item.number;
        } else {
          ar >> this->*item.number;
        }
        break;
      case RecordItemKind::text:
        if (storing) {
          ar << this->*item.text;
        } else {
          ar >> this->*item.text;
        }
        break;
      // The string array stores or loads itself, count first and then each line.
      case RecordItemKind::lines:
        (this->*item.lines).Serialize(ar);
        break;
    }
  }
}

// Only flag items are set: the processor serial, system description, adapter address and volume
// serial. The tag word and the texts are left as they are.
void WantEveryItem(MachineTag& wanted) {
  for (const RecordItem& item : kRecordItems) {
    if (item.kind == RecordItemKind::flag) wanted.*item.number = TRUE;
  }
}

// ExplainMissingItems asks step by step, from 1: each probed flag has its step and
// its name, and no step is left out. (That each has its reason too is a test's: GCC
// with AddressSanitizer takes no function's address for a constant.)
static_assert([] {
  // Every item with a step must be a flag with a missing name. Each step from 1 to their count
  // must belong to exactly one item. The steps 1, 2, 3 pass; a repeated 2 or the steps 1, 3, 4
  // fail.
  int steps = 0;
  for (const RecordItem& item : kRecordItems) {
    if (item.probedAt == 0) continue;
    if (item.kind != RecordItemKind::flag || !item.missing) return false;
    ++steps;
  }
  for (int step = 1; step <= steps; ++step) {
    int found = 0;
    for (const RecordItem& item : kRecordItems) found += item.probedAt == step;
    if (found != 1) return false;
  }
  return true;
}());

std::vector<MissingItem> ExplainMissingItems(const MachineTag& tag) {
  std::vector<MissingItem> missing;
  // Asked in the order Collect asks.
  for (int step = 1;; ++step) {
    const RecordItem* probed = nullptr;
    for (const RecordItem& item : kRecordItems) {
      if (item.probedAt == step) probed = &item;
    }
    if (!probed) break;
    // A set flag means the tag carries the item. A whyMissing that gives none adds nothing.
    if (tag.*probed->number != 0) continue;
    if (std::optional<CString> why = probed->whyMissing()) missing.push_back({probed->missing, std::move(*why)});
  }
  // The version is asked of the platform again. A failed call is listed, and so is an empty name
  // that comes with a reason.
  if (tag.m_bSystemInfo) {
    OSVERSIONINFOW version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    const PlatformResult<CString> known = Platform::Current().GetVersionEx(version);
    if (!known) {
      missing.push_back({"operating-system version", WithReason(u"the version cannot be asked", known.error().message)});
    } else if (version.szCSDVersion[0] == 0 && !known->IsEmpty()) {
      missing.push_back({"operating-system name", *known});
    }
  }
  return missing;
}

int MachineTag::Collect(const MachineTag& wanted) {
  // Flags start as the wanted ones, so a probe runs only for a wanted item, and an unwanted item
  // keeps its 0.
  m_nTagWord = 0;
  m_bCpuSerial = wanted.m_bCpuSerial;
  m_bSystemInfo = wanted.m_bSystemInfo;
  m_bMacAddress = wanted.m_bMacAddress;
  m_bVolumeSerial = wanted.m_bVolumeSerial;

  // The order processor, volume, adapter matches the probedAt steps 1, 2, 3 that
  // ExplainMissingItems follows.
  if (m_bCpuSerial) ReadCpuSerial();
  if (m_bVolumeSerial) ReadVolumeSerial();
  if (m_bMacAddress) ReadMacAddress();
  if (m_bSystemInfo) {
    SystemSnapshot snapshot;
    TakeSystemSnapshot(snapshot);
    CString memory;
    CString os;
    CString processor;
    snapshot.FormatMemoryText(memory);
    snapshot.FormatOsText(os);
    snapshot.FormatProcessorText(processor);
    // Memory, OS, processor: the order kSystemLines describes. The processor description copies
    // the third line (copyOf 2).
    m_astrSystemInfo.Add(memory);
    m_astrSystemInfo.Add(os);
    m_astrSystemInfo.Add(processor);
    m_strProcessor = processor;
    m_bSystemInfo = 1;
  }
  return 1;
}

int MachineTag::ReadCpuSerial() {
  m_bCpuSerial = 0;
  m_strCpuSerial.Empty();
  ProbeResult<CString> serial = ProbeCpuSerial();
  if (!serial) return 0;
  m_strCpuSerial = std::move(serial).value();
  m_bCpuSerial = 1;
  return 1;
}

int MachineTag::ReadMacAddress() {
  m_bMacAddress = 0;
  const ProbeResult<std::array<BYTE, 6>> address = ProbeAdapterAddress();
  if (!address) return 0;
  const std::array<BYTE, 6>& b = *address;
  m_bMacAddress = 1;
  // For the bytes 0a 1b 2c 3d 4e 5f, Format gives "0a-1b-2c-3d-4e-5f" and MakeUpper gives
  // "0A-1B-2C-3D-4E-5F".
  m_strMacAddress.Format(u"%02x-%02x-%02x-%02x-%02x-%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
  m_strMacAddress.MakeUpper();
  return 1;
}

int MachineTag::ReadVolumeSerial() {
  m_bVolumeSerial = 0;
  m_strVolumeSerial.Empty();
  ProbeResult<CString> serial = ProbeVolumeSerial();
  if (!serial) return 0;
  m_strVolumeSerial = std::move(serial).value();
  m_bVolumeSerial = 1;
  return 1;
}
