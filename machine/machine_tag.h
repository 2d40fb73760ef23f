#pragma once

#include "archive/carchive.h"
#include "archive/string_array.h"
#include "classlib/cobject.h"
#include "classlib/cstring.h"
#include "machine/item_forms.h"
#include "machine/probes.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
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

/// The values by which the compare and the grouping tell that two records come from
/// one machine. A compared item that belongs to none still counts as a change.
enum class MachineAnchor { none, processor, adapter, volume };

/// How the compare takes a text: whole, or of the memory line only its total (the
/// available amount changes from run to run).
enum class ComparedBy { whole, memoryTotal };

/// A text's place in the compare: its position among the compare's items (from 0; -1
/// not compared), its name there (null: its listing label), how it is taken and the
/// anchor it belongs to.
struct ComparedAs {
  int at = -1;
  const char* name = nullptr;
  ComparedBy by = ComparedBy::whole;
  MachineAnchor anchor = MachineAnchor::none;
};

/// One line of the system description, by its place: the form the request tool
/// writes it in, and how the compare takes it.
struct SystemLine {
  const ItemForm* form;
  ComparedAs compared{};
};

/// The lines Collect writes, in order.
inline constexpr std::array<SystemLine, 3> kSystemLines{{
    {&kMemoryLineForm, {.at = 3, .name = "memory total", .by = ComparedBy::memoryTotal}},
    {&kOsLineForm, {.at = 2, .name = "operating-system line"}},
    // Compared as the processor description, which is its copy.
    {&kProcessorLineForm},
}};

/// One stored item of MachineTag: where it lives, how Serialize stores it, and how the
/// reader names, shows, checks and compares it.
struct RecordItem {
  const char* name;  // as the record's description names the item
  RecordItemKind kind;
  LONG MachineTag::*number = nullptr;         // integer and flag
  CString MachineTag::*text = nullptr;        // text
  CStringArray MachineTag::*lines = nullptr;  // lines
  /// The item's stable key, as the JSON names it ("cpu_serial"). The stored parts of
  /// one item (its flag, its texts, its lines) share the key and are told apart by
  /// part, their member in the item's JSON object ("flag", "text"); with no part the
  /// item is one member of the record. An item's object stands where its first part
  /// is stored, its members in stored order. The leading byte has no key.
  const char* key = nullptr;
  const char* part = nullptr;
  /// The listing's label; for lines the label of the count, each line then labelled
  /// lineLabel and its number from 1. Null: not listed. The record checks and the
  /// compare name the item by its label too.
  const char* label = nullptr;
  const char* lineLabel = nullptr;
  /// A text the request tool takes from the machine: the form it writes it in (null:
  /// the user's own, not checked). With copyOf, the index of the system line the text
  /// copies: it takes that line's form, and when the lines are all there it must equal
  /// the line.
  const ItemForm* form = nullptr;
  int copyOf = -1;
  /// Lines: each line the request tool writes, in order.
  std::span<const SystemLine> systemLines{};
  ComparedAs compared{};
  /// A flag: the item's name in the "missing" list, the step (from 1) at which Collect
  /// asks the machine for it, and why this machine gives no such item (none when it
  /// does), asked again of the platform in force.
  const char* missing = nullptr;
  int probedAt = 0;
  std::optional<CString> (*whyMissing)() = nullptr;
};

/// The reason of a failed probe, or none.
template <class T>
std::optional<CString> ProbeReason(const ProbeResult<T>& probed) {
  if (probed) return std::nullopt;
  return probed.error().message;
}

/// The 13 items of the request stream, in stored order: the one description that
/// Serialize (both directions), the reader's listing, its JSON, its record checks, the
/// compare, the grouping and the "missing" list follow.
inline constexpr std::array<RecordItem, 13> kRecordItems{{
    {.name = "leading byte", .kind = RecordItemKind::leadingByte},
    {.name = "tag word", .kind = RecordItemKind::integer, .number = &MachineTag::m_nTagWord,
     .key = "tag_word", .label = "tag word"},
    {.name = "processor serial flag", .kind = RecordItemKind::flag, .number = &MachineTag::m_bCpuSerial,
     .key = "cpu_serial", .part = "flag", .label = "processor serial number flag",
     .missing = "processor serial", .probedAt = 1, .whyMissing = [] { return ProbeReason(ProbeCpuSerial()); }},
    {.name = "processor serial text", .kind = RecordItemKind::text, .text = &MachineTag::m_strCpuSerial,
     .key = "cpu_serial", .part = "text", .label = "processor serial number", .form = &kProcessorSerialForm,
     .compared = {.at = 0, .anchor = MachineAnchor::processor}},
    {.name = "system description flag", .kind = RecordItemKind::flag, .number = &MachineTag::m_bSystemInfo,
     .key = "system_info", .part = "flag", .label = "system description flag"},
    {.name = "processor description", .kind = RecordItemKind::text, .text = &MachineTag::m_strProcessor,
     .key = "system_info", .part = "processor", .label = "processor description", .form = &kProcessorLineForm,
     .copyOf = 2, .compared = {.at = 1, .anchor = MachineAnchor::processor}},
    {.name = "adapter address flag", .kind = RecordItemKind::flag, .number = &MachineTag::m_bMacAddress,
     .key = "mac_address", .part = "flag", .label = "adapter address flag",
     .missing = "adapter address", .probedAt = 3, .whyMissing = [] { return ProbeReason(ProbeAdapterAddress()); }},
    {.name = "adapter address text", .kind = RecordItemKind::text, .text = &MachineTag::m_strMacAddress,
     .key = "mac_address", .part = "text", .label = "adapter address", .form = &kAdapterAddressForm,
     .compared = {.at = 4, .anchor = MachineAnchor::adapter}},
    {.name = "volume serial flag", .kind = RecordItemKind::flag, .number = &MachineTag::m_bVolumeSerial,
     .key = "volume_serial", .part = "flag", .label = "volume serial number flag",
     .missing = "volume serial", .probedAt = 2, .whyMissing = [] { return ProbeReason(ProbeVolumeSerial()); }},
    {.name = "volume serial text", .kind = RecordItemKind::text, .text = &MachineTag::m_strVolumeSerial,
     .key = "volume_serial", .part = "text", .label = "volume serial number", .form = &kVolumeSerialForm,
     .compared = {.at = 5, .anchor = MachineAnchor::volume}},
    {.name = "user name", .kind = RecordItemKind::text, .text = &MachineTag::m_strName,
     .key = "name", .label = "name"},
    {.name = "company", .kind = RecordItemKind::text, .text = &MachineTag::m_strCompany,
     .key = "company", .label = "company"},
    {.name = "system description lines", .kind = RecordItemKind::lines, .lines = &MachineTag::m_astrSystemInfo,
     .key = "system_info", .part = "lines", .label = "system description lines",
     .lineLabel = "system description line", .systemLines = kSystemLines},
}};

/// Whether two keys are the same (both null: the same).
constexpr bool SameKey(const char* a, const char* b) {
  return (a == nullptr || b == nullptr) ? a == b : std::string_view(a) == b;
}

/// The place in kRecordItems of the flag of the item key, or -1 when the item has none.
constexpr int FlagOf(const char* key) {
  for (std::size_t i = 0; i < kRecordItems.size(); ++i) {
    if (kRecordItems[i].kind == RecordItemKind::flag && SameKey(kRecordItems[i].key, key)) return static_cast<int>(i);
  }
  return -1;
}

/// Whether the item at index is the first stored part of its key.
constexpr bool FirstOfKey(std::size_t index) {
  for (std::size_t i = 0; i < index; ++i) {
    if (SameKey(kRecordItems[i].key, kRecordItems[index].key)) return false;
  }
  return kRecordItems[index].key != nullptr;
}

/// The item keys in the order each first occurs in storage: the order of the JSON's
/// members and of the record checks.
inline constexpr auto kItemKeys = [] {
  constexpr std::size_t count = [] {
    std::size_t n = 0;
    for (std::size_t i = 0; i < kRecordItems.size(); ++i) n += FirstOfKey(i);
    return n;
  }();
  std::array<const char*, count> keys{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < kRecordItems.size(); ++i) {
    if (FirstOfKey(i)) keys[n++] = kRecordItems[i].key;
  }
  return keys;
}();

/// The flag value of the item key in tag: the stored flag, or 1 for an item that has
/// none (the name, the company).
inline LONG ItemFlag(const MachineTag& tag, const char* key) {
  const int flag = FlagOf(key);
  return flag < 0 ? 1 : tag.*kRecordItems[static_cast<std::size_t>(flag)].number;
}

/// Sets every item's flag of wanted, so that Collect gathers every item.
void WantEveryItem(MachineTag& wanted);

/// For each item that tag does not carry (its flag 0), why this machine does not
/// offer it, asked again of the platform in force; also the operating-system name
/// when the operating-system line holds none and the platform says why. In stored
/// order; empty when nothing is left out.
std::vector<MissingItem> ExplainMissingItems(const MachineTag& tag);
