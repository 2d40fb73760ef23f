// The rows as a table for a terminal.

#include <algorithm>
#include <ostream>

#include "reader/display_width.h"
#include "reader/json_text.h"
#include "reader/request_rows.h"

void WriteRowsTable(std::ostream& out, const std::vector<RequestRow>& rows) {
  const std::vector<ColumnInfo> columns = ShownColumns(rows);
  const std::size_t columnCount = columns.size();
  // Every cell escaped first: the widths need them all before the first line.
  std::vector<std::string> cells;
  cells.reserve((rows.size() + 1) * columnCount);
  for (const ColumnInfo& info : columns) cells.emplace_back(info.key);
  for (const RequestRow& row : rows) {
    for (const ColumnInfo& info : columns) {
      std::string cell;
      AppendJsonEscaped(cell, CellText(row, info.column).str(), JsonEscape::cell);
      cells.push_back(std::move(cell));
    }
  }
  std::vector<std::size_t> widths(cells.size());
  std::vector<std::size_t> columnWidths(columnCount, 0);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    widths[i] = DisplayWidth(cells[i]);
    columnWidths[i % columnCount] = std::max(columnWidths[i % columnCount], widths[i]);
  }
  std::string line;
  for (std::size_t at = 0; at < cells.size(); at += columnCount) {
    line.clear();
    // The last non-empty cell ends the line: no spaces trail it.
    std::size_t end = columnCount;
    while (end > 1 && cells[at + end - 1].empty()) --end;
    for (std::size_t c = 0; c < end; ++c) {
      if (c) line += "  ";
      line += cells[at + c];
      if (c + 1 < end) line.append(columnWidths[c] - widths[at + c], ' ');
    }
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
}
