#pragma once

// Whether two requests come from the same machine, item by item.

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "classlib/cstring.h"
#include "machine/machine_tag.h"
#include "reader/listing_lines.h"

/// One machine item of two records.
struct ComparedItem {
  enum class State { same, changed, notInOld, notInNew, notInEither };
  const char* item;   // "processor serial number", "processor description", ...
  State state;
  CString oldText;    // the compared text; empty where the item is missing
  CString newText;
};

struct Comparison {
  enum class Verdict { same, changed, different };
  /// processor serial number, processor description, operating-system line, memory
  /// total, adapter address, volume serial number, in this order.
  std::vector<ComparedItem> items;
  Verdict verdict = Verdict::different;
  /// The items whose state is changed, in the order of items.
  std::vector<std::string> changed;
};

/// The machine items of two records side by side, and the verdict:
/// - same: at least one hardware anchor compares and every item present in both
///   agrees;
/// - changed: no more than one of the three hardware anchors (the processor, its
///   serial number and its description; the adapter address; the volume serial number)
///   differs and at least one agrees, counting only anchors present in both, so that
///   with all three present two agree;
/// - different: anything else.
/// An item with flag 0 in one record is not in that record and counts neither way. The
/// memory line counts only by its total; the processor line is the description, not
/// its copy among the lines. Name and company are no part of the machine.
Comparison CompareRecords(const MachineTag& oldTag, const MachineTag& newTag);

/// The states of CompareRecords' items, in the order of its items, and its verdict,
/// without the texts: for comparing many pairs.
struct MachineStates {
  std::array<ComparedItem::State, 6> states{};
  Comparison::Verdict verdict = Comparison::Verdict::different;
};
MachineStates CompareStates(const MachineTag& oldTag, const MachineTag& newTag);

/// The name of CompareRecords' item at index ("processor serial number", ...).
const char* ComparedItemName(std::size_t index);

/// The memory line's total, the part before " Total Physical Memory"; a line of
/// another form whole.
CString MemoryTotal(const CString& line);

/// "same machine", "same machine, 1 item changed (adapter address)",
/// "same machine, 2 items changed (memory total, adapter address)", "different machine".
std::string VerdictText(const Comparison& comparison);

/// The exit status of a verdict: 0 same, 4 changed, 5 different.
int VerdictStatus(Comparison::Verdict verdict);

/// "same", "changed", "not in OLD", "not in NEW", "not in OLD or NEW".
const char* StateText(ComparedItem::State state);

/// The comparison as lines "LABEL: VALUE", texts quoted as the listing quotes them:
/// old and new file, name and company of each (not compared), each item with its
/// state and texts, and the verdict line last.
void WriteComparisonListing(std::ostream& out, const Comparison& comparison, const MachineTag& oldTag,
                            const MachineTag& newTag, const std::string& oldFile, const std::string& newFile);

/// The comparison as one JSON object on one line:
/// {"old":{"file","name","company"},"new":{...},"items":[{"item","state","old","new"}],
///  "verdict","match","changed":[...],"status"}; "old"/"new" of an item are null where
/// the item is not in that record, "match" is "same", "changed" or "different".
/// The same lines handed to lines, each label and value apart.
void WriteComparisonListing(ListingLines& lines, const Comparison& comparison, const MachineTag& oldTag,
                            const MachineTag& newTag, const std::string& oldFile, const std::string& newFile);

void WriteComparisonJson(std::ostream& out, const Comparison& comparison, const MachineTag& oldTag,
                         const MachineTag& newTag, const std::string& oldFile, const std::string& newFile);

