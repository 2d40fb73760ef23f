/*
 * Compares the machine items of two records. SideOf takes each side of an item of kComparedItems
 * from a MachineTag, StateOf classes the pair, and CompareStates folds the item states into anchor
 * results and a verdict. CompareRecords calls CompareStates, then SideOf again on each side to
 * copy the texts and collect the names of changed items. VerdictText, VerdictStatus and StateText
 * turn the results into words and an exit status.
 */
#include "reader/compare.h"

#include <string_view>


namespace {

using State = ComparedItem::State;

std::u16string_view TotalOf(std::u16string_view line) {
  // The available amount after the total changes from run to run.
  static const std::u16string_view kTotal = u" Total Physical Memory";
  // A line without the marker comes back whole; "8192 MB Total Physical Memory ..." gives "8192
  // MB".
  const std::size_t at = line.find(kTotal);
  return at == std::u16string_view::npos ? line : line.substr(0, at);
}

State StateOf(const ComparedSide& oldSide, const ComparedSide& newSide) {
  // Both-absent is tested first, so notInOld means the new side holds the item. Texts must match
  // exactly.
  if (!oldSide.present && !newSide.present) return State::notInEither;
  if (!oldSide.present) return State::notInOld;
  if (!newSide.present) return State::notInNew;
  return oldSide.text == newSide.text ? State::same : State::changed;
}

// An anchor of one or more items: agrees when each of its items present in both agrees
// and one is; differs when one of them changed; else it does not compare.
enum class Anchor { agrees, differs, absent };

// One changed item makes the whole anchor differ, whatever its other items say. Items missing from
// either side are skipped, so an anchor made only of such items is absent.
Anchor AnchorOf(const MachineStates& states, MachineAnchor anchor) {
  bool compared = false;
  for (std::size_t i = 0; i < kComparedItems.size(); ++i) {
    if (kComparedItems[i].anchor != anchor) continue;
    if (states.states[i] == State::changed) return Anchor::differs;
    if (states.states[i] == State::same) compared = true;
  }
  return compared ? Anchor::agrees : Anchor::absent;
}

}  // namespace

CString MemoryTotal(const CString& line) {
  CString total;
  total.str() = TotalOf(line.str());
  return total;
}

ComparedSide SideOf(const MachineTag& tag, const ComparedView& view) {
  const RecordItem& item = kRecordItems[view.item];
  // An item with no flag (flag < 0) always counts as flagged; otherwise the tag's flag number must
  // be nonzero.
  const bool flagged = view.flag < 0 || tag.*kRecordItems[static_cast<std::size_t>(view.flag)].number != 0;
  std::u16string_view text;
  if (view.line < 0) {
    text = (tag.*item.text).str();
  } else {
    const CStringArray& lines = tag.*item.lines;
    if (!flagged || lines.GetSize() <= view.line) return {false, {}};
    text = lines[view.line].str();
  }
  // A text item's text is read even when its flag is 0, but present is then false, so StateOf
  // ignores it.
  return {flagged, view.by == ComparedBy::memoryTotal ? TotalOf(text) : text};
}

MachineStates CompareStates(const MachineTag& oldTag, const MachineTag& newTag) {
  MachineStates result;
  bool anyChanged = false;
  for (std::size_t i = 0; i < kComparedItems.size(); ++i) {
    result.states[i] = StateOf(SideOf(oldTag, kComparedItems[i]), SideOf(newTag, kComparedItems[i]));
    anyChanged = anyChanged || result.states[i] == State::changed;
  }
  int agree = 0;
  int differ = 0;
  for (const MachineAnchor anchor : kAnchors) {
    const Anchor compared = AnchorOf(result, anchor);
    agree += compared == Anchor::agrees;
    differ += compared == Anchor::differs;
  }
  // With three anchors, where the processor agrees, the adapter differs and the volume agrees:
  // agree 2, differ 1, anyChanged true, so the verdict is changed. A second differing anchor makes
  // it different. With no anchor present in both records, agree is 0 and the verdict is different
  // even when nothing changed.
  if (agree > 0 && !anyChanged) {
    result.verdict = Comparison::Verdict::same;
  } else if (agree > 0 && differ <= 1) {
    result.verdict = Comparison::Verdict::changed;
  } else {
    result.verdict = Comparison::Verdict::different;
  }
  return result;
}

const char* ComparedItemName(std::size_t index) { return kComparedItems[index].name; }

const char* StateText(State state) {
  switch (state) {
    case State::same: return "same";
    case State::changed: return "changed";
    case State::notInOld: return "not in OLD";
    case State::notInNew: return "not in NEW";
    case State::notInEither: break;
  }
  // notInEither, like any value outside the enum, ends up here.
  return "not in OLD or NEW";
}

Comparison CompareRecords(const MachineTag& oldTag, const MachineTag& newTag) {
  const MachineStates states = CompareStates(oldTag, newTag);
  Comparison result;
  for (std::size_t i = 0; i < kComparedItems.size(); ++i) {
    // The side is read again here because MachineStates keeps no texts. A missing side gives an
    // empty CString.
    auto text = [&](const MachineTag& tag) {
      const ComparedSide side = SideOf(tag, kComparedItems[i]);
      CString copy;
      if (side.present) copy.str() = side.text;
      return copy;
    };
    const char* name = kComparedItems[i].name;
    result.items.push_back({name, states.states[i], text(oldTag), text(newTag)});
    if (states.states[i] == State::changed) result.changed.emplace_back(name);
  }
  result.verdict = states.verdict;
  return result;
}

std::string VerdictText(const Comparison& comparison) {
  switch (comparison.verdict) {
    case Comparison::Verdict::same: return "same machine";
    case Comparison::Verdict::different: return "different machine";
    case Comparison::Verdict::changed: break;
  }
  const std::size_t n = comparison.changed.size();
  std::string text = "same machine, " + std::to_string(n) + (n == 1 ? " item" : " items") + " changed (";
  for (std::size_t i = 0; i < n; ++i) text += (i ? ", " : "") + comparison.changed[i];
  return text + ")";
}

int VerdictStatus(Comparison::Verdict verdict) {
  switch (verdict) {
    case Comparison::Verdict::same: return 0;
    case Comparison::Verdict::changed: return 4;
    case Comparison::Verdict::different: break;
  }
  return 5;
}
