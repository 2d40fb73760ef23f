#include "reader/compare.h"

#include <array>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <ostream>

#include "classlib/file_name.h"
#include "reader/record_output.h"

namespace {

using State = ComparedItem::State;

// One side of an item: whether the record carries it, and its text.
struct Side {
  bool present;
  std::u16string_view text;
};

std::u16string_view TotalOf(std::u16string_view line) {
  // The available amount after the total changes from run to run.
  static const std::u16string_view kTotal = u" Total Physical Memory";
  const std::size_t at = line.find(kTotal);
  return at == std::u16string_view::npos ? line : line.substr(0, at);
}

Side Line(const MachineTag& tag, int index, bool memory) {
  if (!tag.m_bSystemInfo || tag.m_astrSystemInfo.GetSize() <= index) return {false, {}};
  const std::u16string_view line = tag.m_astrSystemInfo[index].str();
  return {true, memory ? TotalOf(line) : line};
}

State StateOf(const Side& oldSide, const Side& newSide) {
  if (!oldSide.present && !newSide.present) return State::notInEither;
  if (!oldSide.present) return State::notInOld;
  if (!newSide.present) return State::notInNew;
  return oldSide.text == newSide.text ? State::same : State::changed;
}

// The two sides of each item, in the order of Comparison::items.
std::array<std::pair<Side, Side>, 6> SidesOf(const MachineTag& oldTag, const MachineTag& newTag) {
  auto item = [](BOOL flag, const CString& text) { return Side{flag != 0, text.str()}; };
  auto processor = [](const MachineTag& tag) { return Side{tag.m_bSystemInfo != 0, tag.m_strProcessor.str()}; };
  return {{
      {item(oldTag.m_bCpuSerial, oldTag.m_strCpuSerial), item(newTag.m_bCpuSerial, newTag.m_strCpuSerial)},
      {processor(oldTag), processor(newTag)},
      {Line(oldTag, 1, false), Line(newTag, 1, false)},
      {Line(oldTag, 0, true), Line(newTag, 0, true)},
      {item(oldTag.m_bMacAddress, oldTag.m_strMacAddress), item(newTag.m_bMacAddress, newTag.m_strMacAddress)},
      {item(oldTag.m_bVolumeSerial, oldTag.m_strVolumeSerial), item(newTag.m_bVolumeSerial, newTag.m_strVolumeSerial)},
  }};
}

constexpr const char* kItemNames[] = {"processor serial number", "processor description", "operating-system line",
                                      "memory total", "adapter address", "volume serial number"};

// An anchor of one or more items: agrees when each of its items present in both agrees
// and one is; differs when one of them changed; else it does not compare.
enum class Anchor { agrees, differs, absent };

Anchor AnchorOf(std::initializer_list<State> parts) {
  bool compared = false;
  for (const State part : parts) {
    if (part == State::changed) return Anchor::differs;
    if (part == State::same) compared = true;
  }
  return compared ? Anchor::agrees : Anchor::absent;
}

void Quoted(std::ostream& out, const CString& text) { WriteQuoted(out, text); }

}  // namespace

CString MemoryTotal(const CString& line) {
  CString total;
  total.str() = TotalOf(line.str());
  return total;
}

MachineStates CompareStates(const MachineTag& oldTag, const MachineTag& newTag) {
  MachineStates result;
  const auto sides = SidesOf(oldTag, newTag);
  bool anyChanged = false;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    result.states[i] = StateOf(sides[i].first, sides[i].second);
    anyChanged = anyChanged || result.states[i] == State::changed;
  }
  const auto& states = result.states;
  const Anchor anchors[] = {AnchorOf({states[0], states[1]}), AnchorOf({states[4]}), AnchorOf({states[5]})};
  int agree = 0;
  int differ = 0;
  for (Anchor anchor : anchors) {
    agree += anchor == Anchor::agrees;
    differ += anchor == Anchor::differs;
  }
  if (agree > 0 && !anyChanged) {
    result.verdict = Comparison::Verdict::same;
  } else if (agree > 0 && differ <= 1) {
    result.verdict = Comparison::Verdict::changed;
  } else {
    result.verdict = Comparison::Verdict::different;
  }
  return result;
}

const char* ComparedItemName(std::size_t index) { return kItemNames[index]; }

const char* StateText(State state) {
  switch (state) {
    case State::same: return "same";
    case State::changed: return "changed";
    case State::notInOld: return "not in OLD";
    case State::notInNew: return "not in NEW";
    case State::notInEither: break;
  }
  return "not in OLD or NEW";
}

Comparison CompareRecords(const MachineTag& oldTag, const MachineTag& newTag) {
  const MachineStates states = CompareStates(oldTag, newTag);
  const auto sides = SidesOf(oldTag, newTag);
  Comparison result;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const auto& [oldSide, newSide] = sides[i];
    auto text = [](const Side& side) {
      CString copy;
      if (side.present) copy.str() = side.text;
      return copy;
    };
    result.items.push_back({kItemNames[i], states.states[i], text(oldSide), text(newSide)});
    if (states.states[i] == State::changed) result.changed.emplace_back(kItemNames[i]);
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

void WriteComparisonListing(ListingLines& lines, const Comparison& comparison, const MachineTag& oldTag,
                            const MachineTag& newTag, const std::string& oldFile, const std::string& newFile) {
  auto pair = [&](const char* label, const CString& oldText, const CString& newText) {
    std::ostream& out = lines.Begin(label);
    Quoted(out, oldText);
    out << " -> ";
    Quoted(out, newText);
    lines.End();
  };
  Quoted(lines.Begin("old"), DecodeFileName(oldFile));
  lines.End();
  Quoted(lines.Begin("new"), DecodeFileName(newFile));
  lines.End();
  pair("name (not compared)", oldTag.m_strName, newTag.m_strName);
  pair("company (not compared)", oldTag.m_strCompany, newTag.m_strCompany);
  for (const ComparedItem& item : comparison.items) {
    std::ostream& out = lines.Begin(item.item);
    out << StateText(item.state);
    switch (item.state) {
      case State::same: out << ' '; Quoted(out, item.oldText); break;
      case State::changed: out << ' '; Quoted(out, item.oldText); out << " -> "; Quoted(out, item.newText); break;
      case State::notInOld: out << ", NEW "; Quoted(out, item.newText); break;
      case State::notInNew: out << ", OLD "; Quoted(out, item.oldText); break;
      case State::notInEither: break;
    }
    lines.End();
  }
  lines.Begin("verdict") << VerdictText(comparison);
  lines.End();
}

void WriteComparisonListing(std::ostream& out, const Comparison& comparison, const MachineTag& oldTag,
                            const MachineTag& newTag, const std::string& oldFile, const std::string& newFile) {
  StreamListing lines(out);
  WriteComparisonListing(lines, comparison, oldTag, newTag, oldFile, newFile);
}

void WriteComparisonJson(std::ostream& out, const Comparison& comparison, const MachineTag& oldTag,
                         const MachineTag& newTag, const std::string& oldFile, const std::string& newFile) {
  auto side = [&](const char* key, const MachineTag& tag, const std::string& file) {
    out << '"' << key << "\":{\"file\":";
    Quoted(out, DecodeFileName(file));
    out << ",\"name\":";
    Quoted(out, tag.m_strName);
    out << ",\"company\":";
    Quoted(out, tag.m_strCompany);
    out << '}';
  };
  auto text = [&](bool present, const CString& value) {
    if (present) {
      Quoted(out, value);
    } else {
      out << "null";
    }
  };
  out << '{';
  side("old", oldTag, oldFile);
  out << ',';
  side("new", newTag, newFile);
  out << ",\"items\":[";
  bool first = true;
  for (const ComparedItem& item : comparison.items) {
    out << (first ? "" : ",") << "{\"item\":\"" << item.item << "\",\"state\":\"" << StateText(item.state)
        << "\",\"old\":";
    first = false;
    text(item.state != State::notInOld && item.state != State::notInEither, item.oldText);
    out << ",\"new\":";
    text(item.state != State::notInNew && item.state != State::notInEither, item.newText);
    out << '}';
  }
  out << "],\"verdict\":";
  Quoted(out, CString::FromUtf8(VerdictText(comparison)));
  const char* match = comparison.verdict == Comparison::Verdict::same      ? "same"
                      : comparison.verdict == Comparison::Verdict::changed ? "changed"
                                                                           : "different";
  out << ",\"match\":\"" << match << "\",\"changed\":[";
  for (std::size_t i = 0; i < comparison.changed.size(); ++i) {
    out << (i ? "," : "") << '"' << comparison.changed[i] << '"';
  }
  out << "],\"status\":" << VerdictStatus(comparison.verdict) << '}';
}

