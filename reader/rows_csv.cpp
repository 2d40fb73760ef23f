// The rows as CSV (RFC 4180) for a spreadsheet.

#include <ostream>

#include "reader/json_text.h"
#include "reader/request_rows.h"

namespace {

// A cell that a spreadsheet would take for a formula or a command starts with one of
// these (OWASP, "CSV Injection"); a leading ' makes it text.
bool StartsLikeFormula(std::u16string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
      return true;
    default:
      return false;
  }
}

void AppendField(std::string& line, std::u16string_view text) {
  std::string field;
  if (StartsLikeFormula(text)) field += '\'';
  AppendJsonEscaped(field, text, JsonEscape::cell);
  if (field.find_first_of(",\"") == std::string::npos) {
    line += field;
    return;
  }
  line += '"';
  for (const char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace

void WriteRowsCsv(std::ostream& out, const std::vector<RequestRow>& rows) {
  const std::vector<ColumnInfo> columns = ShownColumns(rows);
  std::string line;
  for (const ColumnInfo& info : columns) line += std::string(line.empty() ? "" : ",") + info.key;
  line += "\r\n";
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  for (const RequestRow& row : rows) {
    line.clear();
    for (const ColumnInfo& info : columns) {
      if (info.column != columns.front().column) line += ',';
      AppendField(line, CellText(row, info.column).str());
    }
    line += "\r\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
}
