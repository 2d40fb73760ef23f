#include "history/history_csv.h"

#include <chrono>
#include <cstdio>

#include "history/history.h"
#include "history/history_store.h"
#include "history/stored_form.h"

namespace {

using Kind = HistoryError::Kind;

constexpr const char* kOriginColumns[] = {"read at",   "file",         "attachment", "mail from",
                                          "mail date", "mail subject", "message id"};

std::vector<std::string> HeaderRow() {
  std::vector<std::string> header(std::begin(kOriginColumns), std::end(kOriginColumns));
  for (const RecordItem& item : kRecordItems) {
    if (item.kind != RecordItemKind::leadingByte) header.emplace_back(item.name);
  }
  header.emplace_back("request");
  header.emplace_back("record");
  return header;
}

std::string Readable(const CString& text) { return CleanUtf8(text.ToUtf8()); }

void ItemCells(const MachineTag& tag, std::vector<std::string>& cells) {
  for (const RecordItem& item : kRecordItems) {
    switch (item.kind) {
      case RecordItemKind::leadingByte: break;
      case RecordItemKind::integer:
      case RecordItemKind::flag: cells.push_back(std::to_string(tag.*item.number)); break;
      case RecordItemKind::text: cells.push_back(Readable(tag.*item.text)); break;
      case RecordItemKind::lines: {
        std::string joined;
        const CStringArray& lines = tag.*item.lines;
        for (int i = 0; i < lines.GetSize(); ++i) {
          if (i) joined += '\n';
          joined += Readable(lines[i]);
        }
        cells.push_back(joined);
        break;
      }
    }
  }
}

void WriteRow(std::string& out, const std::vector<std::string>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) out += ',';
    out += CsvCell(cells[i]);
  }
  out += "\r\n";
}

}  // namespace

std::string CsvCell(const std::string& text) {
  std::string cell = text;
  if (!cell.empty() && std::string_view("=+-@\t\r'").find(cell[0]) != std::string_view::npos) cell.insert(0, 1, '\'');
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string UnneutralisedCell(const std::string& cell) {
  return !cell.empty() && cell[0] == '\'' ? cell.substr(1) : cell;
}

bool ParseCsv(const std::string& csv, std::vector<std::vector<std::string>>& rows, std::size_t& failedLine) {
  rows.clear();
  std::size_t line = 1;
  size_t i = 0;
  while (i < csv.size()) {
    std::vector<std::string>& row = rows.emplace_back();
    for (;;) {
      std::string cell;
      if (i < csv.size() && csv[i] == '"') {
        const std::size_t opened = line;
        for (++i;; ++i) {
          if (i >= csv.size()) {
            failedLine = opened;
            return false;
          }
          if (csv[i] == '"') {
            if (i + 1 < csv.size() && csv[i + 1] == '"') {
              cell += '"';
              ++i;
              continue;
            }
            ++i;
            break;
          }
          if (csv[i] == '\n') ++line;
          cell += csv[i];
        }
      } else {
        while (i < csv.size() && csv[i] != ',' && csv[i] != '\r' && csv[i] != '\n') {
          if (csv[i] == '"') {
            failedLine = line;
            return false;
          }
          cell += csv[i++];
        }
      }
      row.push_back(std::move(cell));
      if (i < csv.size() && csv[i] == ',') {
        ++i;
        continue;
      }
      if (i < csv.size() && csv[i] == '\r') ++i;
      if (i < csv.size() && csv[i] == '\n') {
        ++i;
        ++line;
        break;
      }
      if (i >= csv.size()) break;
      failedLine = line;  // a quoted cell followed by something other than , or a line end
      return false;
    }
  }
  return true;
}

std::string IsoTime(std::int64_t microseconds) {
  using namespace std::chrono;
  const sys_time<std::chrono::microseconds> time{std::chrono::microseconds(microseconds)};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const auto rest = time - day;
  const auto h = duration_cast<hours>(rest);
  const auto m = duration_cast<minutes>(rest - h);
  const auto s = duration_cast<seconds>(rest - h - m);
  const auto us = rest - h - m - s;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%06lldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(h.count()),
                static_cast<int>(m.count()), static_cast<int>(s.count()), static_cast<long long>(us.count()));
  return text;
}

bool ParseIsoTime(const std::string& text, std::int64_t& microseconds) {
  // YYYY-MM-DDTHH:MM:SS.uuuuuuZ, exactly as IsoTime writes it.
  static const char kForm[] = "dddd-dd-ddTdd:dd:dd.ddddddZ";
  if (text.size() != sizeof kForm - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return false;
  }
  auto number = [&](size_t at, size_t count) {
    long long value = 0;
    for (size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  using namespace std::chrono;
  const year_month_day date{year(static_cast<int>(number(0, 4))), month(static_cast<unsigned>(number(5, 2))),
                            day(static_cast<unsigned>(number(8, 2)))};
  if (!date.ok() || number(11, 2) > 23 || number(14, 2) > 59 || number(17, 2) > 59) return false;
  const auto time = sys_days(date) + hours(number(11, 2)) + minutes(number(14, 2)) + seconds(number(17, 2)) +
                    std::chrono::microseconds(number(20, 6));
  microseconds = duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
  return true;
}

HistoryResult<std::string> History::ExportCsv() {
  const auto rows = m_store->Query(
      "SELECT s.read_at, s.file, s.attachment, s.mail_from, s.mail_date, s.mail_subject, s.message_id, r.bytes,"
      " r.record FROM talvenor_sighting s JOIN talvenor_request r ON r.id = s.request_id ORDER BY s.id",
      {});
  if (!rows) return Fail(rows.error());
  std::string out;
  WriteRow(out, HeaderRow());
  for (const SqlRow& row : *rows) {
    std::vector<std::string> cells{IsoTime(std::get<std::int64_t>(row[0]))};
    for (size_t c = 1; c <= 6; ++c) cells.push_back(std::get<std::string>(row[c]));
    const auto& bytes = std::get<std::vector<BYTE>>(row[7]);
    const auto& record = std::get<std::vector<BYTE>>(row[8]);
    const auto tag = RecordOfBytes(record);
    if (!tag) return HistoryFailure(Kind::damaged, "a record in the history is no whole record");
    ItemCells(*tag, cells);
    cells.push_back(Hex(bytes));
    cells.push_back(Hex(record));
    WriteRow(out, cells);
  }
  return out;
}

HistoryResult<std::int64_t> History::ImportCsv(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::size_t failedLine = 0;
  if (!ParseCsv(csv, rows, failedLine)) {
    return HistoryFailure(Kind::badInput, "the CSV is malformed at line " + std::to_string(failedLine));
  }
  const std::vector<std::string> header = HeaderRow();
  if (rows.empty() || rows[0] != header) {
    return HistoryFailure(Kind::badInput, "the CSV's first row is not the history's header");
  }
  struct Row {
    std::int64_t readAt;
    Origin origin;
    std::vector<BYTE> bytes, record;
    std::shared_ptr<MachineTag> tag;
  };
  std::vector<Row> parsed;
  for (size_t r = 1; r < rows.size(); ++r) {
    const auto& cells = rows[r];
    const std::string where = "CSV row " + std::to_string(r + 1);
    if (cells.size() != header.size()) {
      return HistoryFailure(Kind::badInput, where + " has " + std::to_string(cells.size()) + " cells, not " +
                                                std::to_string(header.size()));
    }
    Row row;
    if (!ParseIsoTime(cells[0], row.readAt)) return HistoryFailure(Kind::badInput, where + ": no time in \"read at\"");
    std::string* origin[] = {&row.origin.file,     &row.origin.attachment,  &row.origin.mailFrom,
                             &row.origin.mailDate, &row.origin.mailSubject, &row.origin.messageId};
    for (size_t c = 0; c < 6; ++c) *origin[c] = UnneutralisedCell(cells[c + 1]);
    if (!FromHex(cells[cells.size() - 2], row.bytes) || !FromHex(cells.back(), row.record)) {
      return HistoryFailure(Kind::badInput, where + ": the request or the record is no hexadecimal text");
    }
    row.tag = RecordOfBytes(row.record);
    if (!row.tag) return HistoryFailure(Kind::badInput, where + ": the record is no whole record");
    parsed.push_back(std::move(row));
  }
  if (auto begun = m_store->Begin(); !begun) return Fail(begun.error());
  auto fail = [&](const HistoryError& error) -> HistoryResult<std::int64_t> {
    m_store->Rollback();
    return Fail(error);
  };
  std::int64_t added = 0;
  for (const Row& row : parsed) {
    const auto digest = Sha256(row.bytes);
    const std::vector<BYTE> hash(digest.begin(), digest.end());
    MachineTag& tag = *row.tag;
    auto anchor = [](BOOL flag, const CString& text) { return flag ? SqlValue(UnitBytes(text)) : SqlValue(); };
    const auto inserted = m_store->Query(
        "INSERT INTO talvenor_request (bytes_hash, bytes, record, first_read, name, company, cpu_serial, processor,"
        " mac_address, volume_serial, name_fold, company_fold)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) ON CONFLICT (bytes_hash) DO NOTHING",
        {hash, row.bytes, row.record, row.readAt, UnitBytes(tag.m_strName), UnitBytes(tag.m_strCompany),
         anchor(tag.m_bCpuSerial, tag.m_strCpuSerial), anchor(tag.m_bSystemInfo, tag.m_strProcessor),
         anchor(tag.m_bMacAddress, tag.m_strMacAddress), anchor(tag.m_bVolumeSerial, tag.m_strVolumeSerial),
         UnitBytes(FoldCase(tag.m_strName)), UnitBytes(FoldCase(tag.m_strCompany))});
    if (!inserted) return fail(inserted.error());
    const auto known = m_store->Query("SELECT id, bytes FROM talvenor_request WHERE bytes_hash = $1", {hash});
    if (!known) return fail(known.error());
    if (known->empty() || std::get<std::vector<BYTE>>((*known)[0][1]) != row.bytes) {
      return fail({Kind::collision, "two different requests have the same SHA-256"});
    }
    const std::int64_t id = std::get<std::int64_t>((*known)[0][0]);
    const Origin& o = row.origin;
    const std::vector<SqlValue> sighting{id,
                                         row.readAt,
                                         CleanUtf8(o.file),
                                         CleanUtf8(o.attachment),
                                         CleanUtf8(o.mailFrom),
                                         CleanUtf8(o.mailDate),
                                         CleanUtf8(o.mailSubject),
                                         CleanUtf8(o.messageId)};
    const auto there = m_store->Query(
        "SELECT COUNT(*) FROM talvenor_sighting WHERE request_id = $1 AND read_at = $2 AND file = $3"
        " AND attachment = $4 AND mail_from = $5 AND mail_date = $6 AND mail_subject = $7 AND message_id = $8",
        sighting);
    if (!there) return fail(there.error());
    if (std::get<std::int64_t>((*there)[0][0]) > 0) continue;
    const auto sighted = m_store->Query(
        "INSERT INTO talvenor_sighting (request_id, read_at, file, attachment, mail_from, mail_date, mail_subject,"
        " message_id) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
        sighting);
    if (!sighted) return fail(sighted.error());
    ++added;
  }
  if (auto committed = m_store->Commit(); !committed) return Fail(committed.error());
  return added;
}
