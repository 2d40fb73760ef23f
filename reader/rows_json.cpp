// A row as a JSON object: its record, then what the rows add.

#include <ostream>

#include "reader/record_output.h"
#include "reader/request_extras.h"
#include "reader/request_rows.h"

void WriteRowJson(std::ostream& out, const RequestRow& row) {
  WriteRecordJsonMembers(out, *row.tag, &row.origin, nullptr, nullptr, &row.doubtful);
  WriteOriginJson(out, row.inside);
  out << ",\"origin\":";
  WriteQuoted(out, CellText(row, Column::origin));
  out << ",\"group\":" << row.group << ",\"group_changed\":[";
  for (std::size_t i = 0; i < row.groupChanged.size(); ++i) {
    out << (i ? "," : "");
    WriteQuoted(out, CString::FromUtf8(row.groupChanged[i]));
  }
  out << "],\"notes\":[";
  for (std::size_t i = 0; i < row.notes.size(); ++i) {
    out << (i ? "," : "");
    WriteQuoted(out, CString::FromUtf8(row.notes[i]));
  }
  out << ']';
  if (row.history) {
    out << ",\"history\":";
    WriteHistoryJson(out, *row.history);
  }
  out << '}';
}
