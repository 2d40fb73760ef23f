/*
 * Builds the request table: each RequestRow becomes cells, and rows are grouped by machine,
 * filtered by a text and sorted by a column. CellText is the one source of a cell's text for
 * display, matching and sort keys, so the three agree. Group numbers and changed lists come from
 * GroupRows, and the group and changed columns and sorting by group read them.
 */
#include "reader/request_rows.h"

#include <algorithm>

#include "classlib/file_name.h"
#include "reader/compare.h"
#include "reader/machine_groups.h"
#include "reader/request_extras.h"

namespace {

CString Joined(const std::vector<std::string>& texts) {
  std::string joined;
  // Texts are joined with ", ", and an empty list gives an empty text.
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return CString::FromUtf8(joined);
}

CString Item(BOOL flag, const CString& text) { return flag ? text : CString(); }

CString Line(const MachineTag& tag, int index) {
  if (!tag.m_bSystemInfo || tag.m_astrSystemInfo.GetSize() <= index) return CString();
  return tag.m_astrSystemInfo[index];
}

// Simple case folding of the letters whose capitals stand in fixed places beside their
// small letters; other characters stay as they are.
char16_t Folded(char16_t u) {
  // Example: u'A' (0x41) gives 0x61, u'a'. The next test applies the same shift of 0x20 over its
  // ranges, each range minus the one unit it excludes.
  if (u >= u'A' && u <= u'Z') return static_cast<char16_t>(u + 0x20);
  if ((u >= 0xC0 && u <= 0xDE && u != 0xD7) || (u >= 0x391 && u <= 0x3AB && u != 0x3A2) ||
      (u >= 0x410 && u <= 0x42F)) {
    return static_cast<char16_t>(u + 0x20);
  }
  if (u >= 0x400 && u <= 0x40F) return static_cast<char16_t>(u + 0x50);
  // Latin Extended-A pairs each capital with the small letter after it, on an even
  // unit, but on an odd one in U+0139..U+0148 and U+0179..U+017E; the dotted and
  // dotless i, U+0138, U+0149, U+0178 and U+017F fold elsewhere or not at all.
  const bool oddPairs = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
  if (u >= 0x100 && u <= 0x17F && u != 0x130 && u != 0x131 && u != 0x138 && u != 0x149 && u != 0x178 && u != 0x17F) {
    // Example: 0x100 is even and outside the odd ranges, so it folds to 0x101. 0x139 is odd and
    // inside them, so it folds to 0x13A, and 0x13A itself is even inside, so it stays.
    if (oddPairs ? (u % 2 == 1) : (u % 2 == 0)) return static_cast<char16_t>(u + 1);
  }
  return u;
}

std::u16string FoldedText(const std::u16string& text) {
  std::u16string folded = text;
  std::transform(folded.begin(), folded.end(), folded.begin(), Folded);
  return folded;
}

// The number a memory total starts with ("4.29 gigabytes": 4.29e9), for ordering;
// -1 for none.
double MemoryBytes(const CString& total) {
  const std::string text = total.ToUtf8();
  double value = 0;
  std::size_t at = 0;
  bool digits = false;
  // Integer digits come first, then fractional ones weighted 0.1, 0.01 and so on: "4.29 gigabytes"
  // gives 4.29, and the unit after it multiplies this to 4.29e9.
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, digits = true) value = value * 10 + (text[at] - '0');
  if (at < text.size() && text[at] == '.') {
    double scale = 0.1;
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10, digits = true) {
      value += (text[at] - '0') * scale;
    }
  }
  // No digit on either side of the point means no number, and -1 sorts such rows first.
  if (!digits) return -1;
  const std::string unit = text.substr(at);
  if (unit.starts_with(" kilobytes")) return value * 1e3;
  if (unit.starts_with(" megabytes")) return value * 1e6;
  if (unit.starts_with(" gigabytes")) return value * 1e9;
  if (unit.starts_with(" terabytes")) return value * 1e12;
  return value;
}

}  // namespace

std::optional<Column> ColumnByKey(std::string_view key) {
  for (const ColumnInfo& info : kColumns) {
    if (key == info.key) return info.column;
  }
  // History is not in kColumns, so its key is checked separately.
  if (key == kHistoryColumn.key) return kHistoryColumn.column;
  return std::nullopt;
}

std::vector<ColumnInfo> ShownColumns(const std::vector<RequestRow>& rows) {
  std::vector<ColumnInfo> columns(kColumns.begin(), kColumns.end());
  // The history column is offered only when some row has history.
  if (std::any_of(rows.begin(), rows.end(), [](const RequestRow& row) { return row.history.has_value(); })) {
    columns.push_back(kHistoryColumn);
  }
  return columns;
}

CString CellText(const RequestRow& row, Column column) {
  const MachineTag& tag = *row.tag;
  switch (column) {
    case Column::group: return CString::FromUtf8(std::to_string(row.group));
    case Column::changed: return Joined(row.groupChanged);
    case Column::origin: return DecodeFileName(OriginCell(row.origin, row.inside));
    case Column::name: return tag.m_strName;
    case Column::company: return tag.m_strCompany;
    case Column::cpuSerial: return Item(tag.m_bCpuSerial, tag.m_strCpuSerial);
    case Column::adapter: return Item(tag.m_bMacAddress, tag.m_strMacAddress);
    case Column::volumeSerial: return Item(tag.m_bVolumeSerial, tag.m_strVolumeSerial);
    case Column::os: return Line(tag, 1);
    case Column::memory: {
      const CString line = Line(tag, 0);
      return line.IsEmpty() ? line : MemoryTotal(line);
    }
    case Column::doubtful: {
      std::vector<std::string> items;
      for (const DoubtfulItem& item : row.doubtful) items.push_back(item.item);
      return Joined(items);
    }
    case Column::notes: return Joined(row.notes);
    case Column::history: return row.history ? HistoryCell(*row.history) : CString();
  }
  return CString();
}

void GroupRows(std::vector<RequestRow>& rows) {
  std::vector<const MachineTag*> records;
  records.reserve(rows.size());
  for (const RequestRow& row : rows) records.push_back(row.tag.get());
  MachineGroups groups = GroupByMachine(records);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].group = groups.group[i];
    // Groups are numbered from 1 while changed is indexed from 0, so a row in group 3 takes
    // changed[2].
    rows[i].groupChanged = groups.changed[static_cast<std::size_t>(groups.group[i]) - 1];
  }
}

void FilterRows(std::vector<RequestRow>& rows, const CString& text) {
  // An empty filter keeps every row.
  if (text.IsEmpty()) return;
  const std::u16string wanted = FoldedText(text.str());
  std::erase_if(rows, [&](const RequestRow& row) {
    const auto holds = [&](const ColumnInfo& info) {
      return FoldedText(CellText(row, info.column).str()).find(wanted) != std::u16string::npos;
    };
    // A row is dropped only when no column's folded text contains the folded filter, and its
    // history cell counts only when it has history.
    return std::none_of(kColumns.begin(), kColumns.end(), holds) && !(row.history && holds(kHistoryColumn));
  });
}

void SortRows(std::vector<RequestRow>& rows, Column column) {
  if (column == Column::group) {
    // The sort is stable, so rows in one group keep their prior order, and the numbers come from
    // GroupRows.
    std::stable_sort(rows.begin(), rows.end(), [](const RequestRow& a, const RequestRow& b) { return a.group < b.group; });
    return;
  }
  // Each row's key once, not at every comparison.
  std::vector<std::size_t> order(rows.size());
  std::vector<std::u16string> texts(rows.size());
  std::vector<double> numbers(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    order[i] = i;
    const CString cell = CellText(rows[i], column);
    if (column == Column::memory) {
      numbers[i] = MemoryBytes(cell);
    } else {
      // Code point order: UTF-16 units order a surrogate pair below U+E000..U+FFFF.
      texts[i] = cell.str();
    }
  }
  auto codePointLess = [](const std::u16string& a, const std::u16string& b) {
    // Surrogates move above U+E000..U+FFFF: 0xD83D keys to 0xF83D while U+FFFD keys to 0xF7FD, so
    // a character beyond U+FFFF sorts after U+FFFD, as its code point does.
    auto key = [](char16_t u) { return static_cast<unsigned>(u >= 0xD800 && u <= 0xDFFF ? u + 0x2000 : u >= 0xE000 ? u - 0x800 : u); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char16_t x, char16_t y) { return key(x) < key(y); });
  };
  // Indices are sorted instead of rows, so each key stays aligned with its row, and equal keys
  // keep the prior order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (column == Column::memory) return numbers[a] < numbers[b];
    return codePointLess(texts[a], texts[b]);
  });
  std::vector<RequestRow> sorted;
  sorted.reserve(rows.size());
  for (const std::size_t i : order) sorted.push_back(std::move(rows[i]));
  rows = std::move(sorted);
}
