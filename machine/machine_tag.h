#pragma once

#include "archive/carchive.h"
#include "archive/string_array.h"
#include "classlib/cobject.h"
#include "classlib/cstring.h"
#include "machine/probes.h"

#include <array>
#include <vector>

/// The record a request file carries: four machine items, each a text with its
/// flag, the user's name and company, and the system description lines.
class MachineTag : public CObject {
 public:
  /// Tag word 0, the four flags 1, every text and the array empty.
  MachineTag();
  ~MachineTag() override;
  MachineTag(const MachineTag&) = delete;
  MachineTag& operator=(const MachineTag&) = delete;

  const CRuntimeClass* GetRuntimeClass() const override;
  /// Stores or loads every item in the fixed order of the request stream. Passes on
  /// what the archive raises; a failed load leaves the items read so far.
  void Serialize(CArchive& ar) override;

  /// Fills this tag from the machine for every item whose flag is set in wanted.
  /// Always gives 1; a missing item is left with a 0 flag.
  int Collect(const MachineTag& wanted);
  /// Each probe clears its flag, and on success writes its text and sets the flag:
  /// 1, else 0. Each reads its probe's result (ProbeCpuSerial, ProbeAdapterAddress,
  /// ProbeVolumeSerial); the processor serial and the volume serial also empty their
  /// text first.
  int ReadCpuSerial();
  int ReadMacAddress();
  int ReadVolumeSerial();

  static const CRuntimeClass classMachineTag;

  LONG m_nTagWord;
  CString m_strCpuSerial;
  BOOL m_bCpuSerial;
  CString m_strProcessor;
  BOOL m_bSystemInfo;
  CString m_strMacAddress;
  BOOL m_bMacAddress;
  CString m_strVolumeSerial;
  BOOL m_bVolumeSerial;
  CString m_strName;
  CString m_strCompany;
  CStringArray m_astrSystemInfo;
};

/// What one stored item of the record is, and so how Serialize stores and loads it.
enum class RecordItemKind {
  leadingByte,  // stored as the byte 00; loading reads one byte and ignores it
  integer,      // a 32-bit value, stored and loaded as it is
  flag,         // an item's flag: a 32-bit value, stored whole and kept as loaded
  text,         // a string; loading replaces the text
  lines,        // a string array: count, then each line; loading replaces the contents
};

/// One stored item of MachineTag: where it lives and how the listing and the JSON
/// of the reader show it.
struct RecordItem {
  const char* name;  // as the record's description names the item
  RecordItemKind kind;
  LONG MachineTag::*number = nullptr;         // integer and flag
  CString MachineTag::*text = nullptr;        // text
  CStringArray MachineTag::*lines = nullptr;  // lines
  /// The listing's label; for lines the label of the count, each line then labelled
  /// lineLabel and its number from 1. Null: not listed.
  const char* label = nullptr;
  const char* lineLabel = nullptr;
  /// The JSON member, inside the object jsonGroup (null: the record's own member).
  /// An object's members stand in stored order, and the record's members and objects
  /// in the order each first occurs in storage.
  const char* jsonGroup = nullptr;
  const char* jsonMember = nullptr;
};

/// The 13 items of the request stream, in stored order: the one description that
/// Serialize (both directions), the reader's listing and its JSON follow.
inline constexpr std::array<RecordItem, 13> kRecordItems{{
    {.name = "leading byte", .kind = RecordItemKind::leadingByte},
    {.name = "tag word", .kind = RecordItemKind::integer, .number = &MachineTag::m_nTagWord,
     .label = "tag word", .jsonMember = "tag_word"},
    {.name = "processor serial flag", .kind = RecordItemKind::flag, .number = &MachineTag::m_bCpuSerial,
     .label = "processor serial number flag", .jsonGroup = "cpu_serial", .jsonMember = "flag"},
    {.name = "processor serial text", .kind = RecordItemKind::text, .text = &MachineTag::m_strCpuSerial,
     .label = "processor serial number", .jsonGroup = "cpu_serial", .jsonMember = "text"},
    {.name = "system description flag", .kind = RecordItemKind::flag, .number = &MachineTag::m_bSystemInfo,
     .label = "system description flag", .jsonGroup = "system_info", .jsonMember = "flag"},
    {.name = "processor description", .kind = RecordItemKind::text, .text = &MachineTag::m_strProcessor,
     .label = "processor description", .jsonGroup = "system_info", .jsonMember = "processor"},
    {.name = "adapter address flag", .kind = RecordItemKind::flag, .number = &MachineTag::m_bMacAddress,
     .label = "adapter address flag", .jsonGroup = "mac_address", .jsonMember = "flag"},
    {.name = "adapter address text", .kind = RecordItemKind::text, .text = &MachineTag::m_strMacAddress,
     .label = "adapter address", .jsonGroup = "mac_address", .jsonMember = "text"},
    {.name = "volume serial flag", .kind = RecordItemKind::flag, .number = &MachineTag::m_bVolumeSerial,
     .label = "volume serial number flag", .jsonGroup = "volume_serial", .jsonMember = "flag"},
    {.name = "volume serial text", .kind = RecordItemKind::text, .text = &MachineTag::m_strVolumeSerial,
     .label = "volume serial number", .jsonGroup = "volume_serial", .jsonMember = "text"},
    {.name = "user name", .kind = RecordItemKind::text, .text = &MachineTag::m_strName,
     .label = "name", .jsonMember = "name"},
    {.name = "company", .kind = RecordItemKind::text, .text = &MachineTag::m_strCompany,
     .label = "company", .jsonMember = "company"},
    {.name = "system description lines", .kind = RecordItemKind::lines, .lines = &MachineTag::m_astrSystemInfo,
     .label = "system description lines", .lineLabel = "system description line", .jsonGroup = "system_info",
     .jsonMember = "lines"},
}};

/// Sets every item's flag of wanted, so that Collect gathers every item.
void WantEveryItem(MachineTag& wanted);

/// For each item that tag does not carry (its flag 0), why this machine does not
/// offer it, asked again of the platform in force; also the operating-system name
/// when the operating-system line holds none and the platform says why. In stored
/// order; empty when nothing is left out.
std::vector<MissingItem> ExplainMissingItems(const MachineTag& tag);
