#include "reader/record_checks.h"

#include <optional>
#include <string>

namespace {

// What in a text cannot come from the machine's own answers.
std::optional<std::string> ForeignUnits(const CString& text) {
  const std::u16string_view units = text.str();
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (u >= 0xD800 && u <= 0xDFFF) return "holds a lone surrogate";
    if (u == 0xFFFD) return "holds a replacement character (U+FFFD)";
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) return "holds a control character";
  }
  return std::nullopt;
}

class Checks {
 public:
  void Flag(const char* item, BOOL flag) {
    if (flag != 0 && flag != 1) Doubt(item, "a flag is 0 or 1, not " + std::to_string(flag));
  }

  // A text the tool fills from the machine, of the form test allows.
  template <typename Test>
  void Text(const std::string& item, const CString& text, Test&& test, const char* form) {
    if (const auto foreign = ForeignUnits(text)) {
      Doubt(item, *foreign);
    } else if (!test(text.ToUtf8())) {
      Doubt(item, std::string("not ") + form);
    }
  }

  // An item the flag says is absent: the tool leaves its text empty.
  void Absent(const char* item, const CString& text) {
    if (!text.IsEmpty()) Doubt(item, "its flag says absent, yet it holds a text");
  }

  void Doubt(const std::string& item, std::string reason) { m_found.push_back({item, std::move(reason)}); }

  std::vector<DoubtfulItem> m_found;
};

// "system description line 2" for the line at index 1.
std::string LineLabel(const RecordItem& lines, std::size_t index) {
  return std::string(lines.lineLabel) + " " + std::to_string(index + 1);
}

// One item's parts, the item's flag first checked: what a present item holds, or that
// an absent one holds nothing. A text that copies a line is checked after the lines.
void CheckItem(Checks& checks, const MachineTag& tag, const char* key) {
  const int flagAt = FlagOf(key);
  if (flagAt < 0) return;  // the user's own texts
  const RecordItem& flagItem = kRecordItems[static_cast<std::size_t>(flagAt)];
  const LONG flag = tag.*flagItem.number;
  checks.Flag(flagItem.label, flag);
  const RecordItem* linesItem = nullptr;
  for (const RecordItem& item : kRecordItems) {
    if (item.kind == RecordItemKind::lines && SameKey(item.key, key)) linesItem = &item;
  }
  const CStringArray* lines = linesItem ? &(tag.*linesItem->lines) : nullptr;
  const bool linesWhole = lines && lines->data().size() == linesItem->systemLines.size();
  if (flag == 0) {
    for (const RecordItem& item : kRecordItems) {
      if (!SameKey(item.key, key)) continue;
      if (item.kind == RecordItemKind::text) checks.Absent(item.label, tag.*item.text);
      if (item.kind == RecordItemKind::lines && !(tag.*item.lines).data().empty()) {
        checks.Doubt(item.label, "its flag says absent, yet it holds lines");
      }
    }
    return;
  }
  if (flag != 1) return;
  for (const RecordItem& item : kRecordItems) {
    if (!SameKey(item.key, key)) continue;
    if (item.kind == RecordItemKind::text && item.form && item.copyOf < 0) {
      checks.Text(item.label, tag.*item.text, item.form->matches, item.form->text);
    }
    if (item.kind == RecordItemKind::lines) {
      const auto& texts = (tag.*item.lines).data();
      if (!linesWhole) {
        checks.Doubt(item.label, "the tool writes " + std::to_string(item.systemLines.size()) + ", not " +
                                     std::to_string(texts.size()));
        continue;
      }
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const ItemForm& form = *item.systemLines[i].form;
        checks.Text(LineLabel(item, i), texts[i], form.matches, form.text);
      }
    }
  }
  for (const RecordItem& item : kRecordItems) {
    if (!SameKey(item.key, key) || item.kind != RecordItemKind::text || item.copyOf < 0) continue;
    const auto copied = static_cast<std::size_t>(item.copyOf);
    if (!linesWhole) {
      checks.Text(item.label, tag.*item.text, item.form->matches, item.form->text);
    } else if (tag.*item.text != (*lines)[static_cast<int>(copied)]) {
      checks.Doubt(item.label, "not the same as " + LineLabel(*linesItem, copied));
    }
  }
}

}  // namespace

std::vector<DoubtfulItem> CheckRecord(const MachineTag& tag) {
  Checks checks;
  // The tag word is not doubted: a loaded record keeps the value read, whatever it is.
  for (const char* key : kItemKeys) CheckItem(checks, tag, key);
  return std::move(checks.m_found);
}
