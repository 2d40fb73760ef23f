#pragma once

// Whether two requests come from the same machine, item by item.

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/cstring.h"
#include "machine/machine_tag.h"
#include "reader/listing_lines.h"

/// One item of the compare, as kRecordItems gives it: a text of the record, or one
/// line of its lines.
struct ComparedView {
  std::size_t item;     // the place in kRecordItems of the text or the lines
  int line;             // the line's index, -1 for a text
  int flag;             // the place in kRecordItems of the item's flag, -1 for none
  const char* name;     // "processor serial number", "memory total", ...
  ComparedBy by;
  MachineAnchor anchor;
};

/// The compare's items, in their order (ComparedAs::at).
inline constexpr auto kComparedItems = [] {
  constexpr std::size_t count = [] {
    std::size_t n = 0;
    for (const RecordItem& item : kRecordItems) {
      n += item.compared.at >= 0;
      for (const SystemLine& line : item.systemLines) n += line.compared.at >= 0;
    }
    return n;
  }();
  std::array<ComparedView, count> views{};
  std::array<bool, count> placed{};
  auto place = [&](const ComparedAs& as, std::size_t item, int line, const char* label) {
    const auto at = static_cast<std::size_t>(as.at);
    if (at >= count || placed[at]) throw "the compare's places run from 0, each once";
    placed[at] = true;
    views[at] = {item, line, FlagOf(kRecordItems[item].key), as.name ? as.name : label, as.by, as.anchor};
  };
  for (std::size_t i = 0; i < kRecordItems.size(); ++i) {
    const RecordItem& item = kRecordItems[i];
    if (item.compared.at >= 0) place(item.compared, i, -1, item.label);
    for (std::size_t l = 0; l < item.systemLines.size(); ++l) {
      const ComparedAs& as = item.systemLines[l].compared;
      if (as.at >= 0) place(as, i, static_cast<int>(l), as.name);
    }
  }
  return views;
}();

/// One machine item of two records.
struct ComparedItem {
  enum class State { same, changed, notInOld, notInNew, notInEither };
  const char* item;   // kComparedItems' name: "processor serial number", ...
  State state;
  CString oldText;    // the compared text; empty where the item is missing
  CString newText;
};

/// One side of a compared item: whether the record carries it (its flag set, the line
/// there), and the text compared (of the memory line its total).
struct ComparedSide {
  bool present;
  std::u16string_view text;
};
ComparedSide SideOf(const MachineTag& tag, const ComparedView& view);

struct Comparison {
  enum class Verdict { same, changed, different };
  /// The items of kComparedItems, in their order: processor serial number, processor
  /// description, operating-system line, memory total, adapter address, volume serial
  /// number.
  std::vector<ComparedItem> items;
  Verdict verdict = Verdict::different;
  /// The items whose state is changed, in the order of items.
  std::vector<std::string> changed;
};

/// The machine items of two records side by side, and the verdict:
/// - same: at least one hardware anchor compares and every item present in both
///   agrees;
/// - changed: no more than one of the hardware anchors (MachineAnchor: the processor,
///   its serial number and its description; the adapter address; the volume serial
///   number) differs and at least one agrees, counting only anchors present in both, so
///   that with all three present two agree;
/// - different: anything else.
/// An item with flag 0 in one record is not in that record and counts neither way. The
/// memory line counts only by its total; the processor line is the description, not
/// its copy among the lines. Name and company are no part of the machine. The items,
/// their anchors and how each is taken are kRecordItems' (kComparedItems).
Comparison CompareRecords(const MachineTag& oldTag, const MachineTag& newTag);

/// The states of CompareRecords' items, in the order of its items, and its verdict,
/// without the texts: for comparing many pairs.
struct MachineStates {
  std::array<ComparedItem::State, kComparedItems.size()> states{};
  Comparison::Verdict verdict = Comparison::Verdict::different;
};
MachineStates CompareStates(const MachineTag& oldTag, const MachineTag& newTag);

/// The name of CompareRecords' item at index ("processor serial number", ...).
const char* ComparedItemName(std::size_t index);

/// The anchors the compared items belong to, each once, in the order of their first item.
inline constexpr auto kAnchors = [] {
  constexpr std::size_t count = [] {
    std::size_t n = 0;
    for (std::size_t i = 0; i < kComparedItems.size(); ++i) {
      bool earlier = false;
      for (std::size_t j = 0; j < i; ++j) earlier = earlier || kComparedItems[j].anchor == kComparedItems[i].anchor;
      n += !earlier && kComparedItems[i].anchor != MachineAnchor::none;
    }
    return n;
  }();
  std::array<MachineAnchor, count> anchors{};
  std::size_t n = 0;
  for (const ComparedView& view : kComparedItems) {
    bool known = view.anchor == MachineAnchor::none;
    for (std::size_t j = 0; j < n; ++j) known = known || anchors[j] == view.anchor;
    if (!known) anchors[n++] = view.anchor;
  }
  return anchors;
}();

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

