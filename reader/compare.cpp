#include "reader/compare.h"

#include <initializer_list>
#include <ostream>

#include "classlib/file_name.h"
#include "reader/record_output.h"

namespace {

using State = ComparedItem::State;

// One side of an item: whether the record carries it, and its text.
struct Side {
  bool present;
  CString text;
};

Side Line(const MachineTag& tag, int index, bool memory) {
  if (!tag.m_bSystemInfo || tag.m_astrSystemInfo.GetSize() <= index) return {false, CString()};
  const CString& line = tag.m_astrSystemInfo[index];
  return {true, memory ? MemoryTotal(line) : line};
}

ComparedItem Compare(const char* item, const Side& oldSide, const Side& newSide) {
  State state;
  if (!oldSide.present && !newSide.present) {
    state = State::notInEither;
  } else if (!oldSide.present) {
    state = State::notInOld;
  } else if (!newSide.present) {
    state = State::notInNew;
  } else {
    state = oldSide.text == newSide.text ? State::same : State::changed;
  }
  return {item, state, oldSide.present ? oldSide.text : CString(), newSide.present ? newSide.text : CString()};
}

// An anchor of one or more items: agrees when each of its items present in both agrees
// and one is; differs when one of them changed; else it does not compare.
enum class Anchor { agrees, differs, absent };

Anchor AnchorOf(std::initializer_list<const ComparedItem*> parts) {
  bool compared = false;
  for (const ComparedItem* part : parts) {
    if (part->state == State::changed) return Anchor::differs;
    if (part->state == State::same) compared = true;
  }
  return compared ? Anchor::agrees : Anchor::absent;
}

void Quoted(std::ostream& out, const CString& text) { WriteQuoted(out, text); }

}  // namespace

CString MemoryTotal(const CString& line) {
  // The available amount after the total changes from run to run.
  static const std::u16string_view kTotal = u" Total Physical Memory";
  const std::size_t at = line.str().find(kTotal);
  if (at == std::u16string::npos) return line;
  CString total;
  total.str() = line.str().substr(0, at);
  return total;
}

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
  auto item = [](BOOL flag, const CString& text) { return Side{flag != 0, text}; };
  auto processor = [](const MachineTag& tag) { return Side{tag.m_bSystemInfo != 0, tag.m_strProcessor}; };
  Comparison result;
  result.items = {
      Compare("processor serial number", item(oldTag.m_bCpuSerial, oldTag.m_strCpuSerial),
              item(newTag.m_bCpuSerial, newTag.m_strCpuSerial)),
      Compare("processor description", processor(oldTag), processor(newTag)),
      Compare("operating-system line", Line(oldTag, 1, false), Line(newTag, 1, false)),
      Compare("memory total", Line(oldTag, 0, true), Line(newTag, 0, true)),
      Compare("adapter address", item(oldTag.m_bMacAddress, oldTag.m_strMacAddress),
              item(newTag.m_bMacAddress, newTag.m_strMacAddress)),
      Compare("volume serial number", item(oldTag.m_bVolumeSerial, oldTag.m_strVolumeSerial),
              item(newTag.m_bVolumeSerial, newTag.m_strVolumeSerial)),
  };
  const auto& items = result.items;
  for (const ComparedItem& compared : items) {
    if (compared.state == State::changed) result.changed.emplace_back(compared.item);
  }
  const Anchor anchors[] = {AnchorOf({&items[0], &items[1]}), AnchorOf({&items[4]}), AnchorOf({&items[5]})};
  int agree = 0;
  int differ = 0;
  for (Anchor anchor : anchors) {
    agree += anchor == Anchor::agrees;
    differ += anchor == Anchor::differs;
  }
  if (agree > 0 && result.changed.empty()) {
    result.verdict = Comparison::Verdict::same;
  } else if (agree > 0 && differ <= 1) {
    result.verdict = Comparison::Verdict::changed;
  } else {
    result.verdict = Comparison::Verdict::different;
  }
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

void WriteComparisonListing(std::ostream& out, const Comparison& comparison, const MachineTag& oldTag,
                            const MachineTag& newTag, const std::string& oldFile, const std::string& newFile) {
  auto pair = [&](const char* label, const CString& oldText, const CString& newText) {
    out << label << ": ";
    Quoted(out, oldText);
    out << " -> ";
    Quoted(out, newText);
    out << '\n';
  };
  out << "old: ";
  Quoted(out, DecodeFileName(oldFile));
  out << "\nnew: ";
  Quoted(out, DecodeFileName(newFile));
  out << '\n';
  pair("name (not compared)", oldTag.m_strName, newTag.m_strName);
  pair("company (not compared)", oldTag.m_strCompany, newTag.m_strCompany);
  for (const ComparedItem& item : comparison.items) {
    out << item.item << ": " << StateText(item.state);
    switch (item.state) {
      case State::same: out << ' '; Quoted(out, item.oldText); break;
      case State::changed: out << ' '; Quoted(out, item.oldText); out << " -> "; Quoted(out, item.newText); break;
      case State::notInOld: out << ", NEW "; Quoted(out, item.newText); break;
      case State::notInNew: out << ", OLD "; Quoted(out, item.oldText); break;
      case State::notInEither: break;
    }
    out << '\n';
  }
  out << "verdict: " << VerdictText(comparison) << '\n';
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

