#pragma once

// The requests of one reading as rows of a table: each request's cells, its group of
// requests from the same machine, and the rows sorted and filtered. The table, the CSV
// and the grouped JSON are writers over these rows.

#include <array>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/cstring.h"
#include "intake/origin.h"
#include "machine/machine_tag.h"
#include "reader/history_report.h"
#include "reader/record_checks.h"

/// The columns, in the order the table and the CSV show them.
/// The history column is shown only where the rows carry what the history said of them.
enum class Column { group, changed, origin, name, company, cpuSerial, adapter, volumeSerial, os, memory, doubtful, notes, history };

/// A column's key: its heading and the KEY of --sort.
struct ColumnInfo {
  Column column;
  const char* key;
};

inline constexpr std::array<ColumnInfo, 12> kColumns{{
    {Column::group, "group"},
    {Column::changed, "changed"},
    {Column::origin, "origin"},
    {Column::name, "name"},
    {Column::company, "company"},
    {Column::cpuSerial, "cpu_serial"},
    {Column::adapter, "adapter"},
    {Column::volumeSerial, "volume_serial"},
    {Column::os, "os"},
    {Column::memory, "memory"},
    {Column::doubtful, "doubtful"},
    {Column::notes, "notes"},
}};

/// The last column, after kColumns, of rows read with a history (talvenor-read --history).
inline constexpr ColumnInfo kHistoryColumn{Column::history, "history"};

/// The column of a key, or none for a key no column has.
std::optional<Column> ColumnByKey(std::string_view key);

/// One request read.
struct RequestRow {
  /// Where the request came from: the path as given.
  std::string origin;
  /// Where inside that input, for a request found in saved mail or an archive.
  IntakeOrigin inside;
  std::unique_ptr<MachineTag> tag;
  std::vector<DoubtfulItem> doubtful;
  /// Remarks on the record that are no doubt (RecordNotes).
  std::vector<std::string> notes;
  /// The number of its machine's group, from 1 in the order groups first appear.
  int group = 0;
  /// The items that changed between the requests of its group, in the compare's order.
  std::vector<std::string> groupChanged;
  /// What the request history said of it; none when no history was kept.
  std::optional<HistoryReport> history;
};

/// The columns the table and the CSV show for rows: kColumns, then kHistoryColumn
/// where some row carries a history report.
std::vector<ColumnInfo> ShownColumns(const std::vector<RequestRow>& rows);

/// The text of one cell, unescaped: an item the record does not carry (flag 0) is
/// empty; the memory cell is the memory line's total; lists are joined by ", "; the
/// origin cell is OriginCell's.
CString CellText(const RequestRow& row, Column column);

/// Sets each row's group and groupChanged (GroupByMachine over the rows' records).
void GroupRows(std::vector<RequestRow>& rows);

/// Keeps the rows of which some cell holds text, ignoring case (simple case folding
/// of Latin, Greek and Cyrillic letters), in their order; an empty text keeps all.
void FilterRows(std::vector<RequestRow>& rows, const CString& text);

/// Orders the rows by column, stably: group and memory by their numbers, the others by
/// their texts' code points.
void SortRows(std::vector<RequestRow>& rows, Column column);

/// The rows as a table for a terminal: a heading of the keys, then a line per row;
/// each column as wide as its widest cell in terminal cells (wide characters count
/// two, combining marks none), cells escaped as JsonEscape::cell and two spaces apart.
void WriteRowsTable(std::ostream& out, const std::vector<RequestRow>& rows);

/// The rows as CSV (RFC 4180): a heading of the keys, then a record per row, CR LF
/// after each, in UTF-8; a cell holding a comma or a quote is quoted with its quotes
/// doubled. Cells are escaped as JsonEscape::cell, so that no control character
/// reaches the file, and one beginning with =, +, -, @, a tab or a carriage return
/// gets a leading ' so that no spreadsheet takes it for a formula.
void WriteRowsCsv(std::ostream& out, const std::vector<RequestRow>& rows);

/// One row as WriteRecordJson writes its record with its doubtful items, followed by
/// "found_in" for a request inside its input (WriteOriginJson), "origin" (the origin
/// cell), "group", "group_changed", "notes" and, where the row carries one, "history"
/// (WriteHistoryJson).
void WriteRowJson(std::ostream& out, const RequestRow& row);
