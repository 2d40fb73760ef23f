#pragma once

// The history as CSV (RFC 4180, UTF-8, lines ended by CR LF), one row per sighting,
// oldest first, under one header row:
//   read at (ISO 8601 UTC with microseconds), file, attachment, mail from, mail date,
//   mail subject, message id, then each stored item of kRecordItems but the leading
//   byte under its name (texts as UTF-8, a unit that is no character as U+FFFD; flags
//   and numbers in decimal; the system description lines one cell, a line feed
//   between lines), then request (the request's bytes in hexadecimal) and record (the
//   record's stored form in hexadecimal).
// The two hexadecimal cells hold the request exactly; the item cells are for reading.
// A cell beginning with =, +, -, @, a tab, a carriage return or a single quote is
// written with a single quote before it, so that no spreadsheet takes it for a
// formula; the import takes that quote off again.

#include <cstdint>
#include <string>
#include <vector>

/// One cell as the CSV writes it: neutralised, then quoted where RFC 4180 asks.
std::string CsvCell(const std::string& text);
/// The rows of csv; false (with the 1-based line where it fails in failedLine) when
/// it is no RFC 4180 text.
bool ParseCsv(const std::string& csv, std::vector<std::vector<std::string>>& rows, std::size_t& failedLine);
/// The cell's text as it was before CsvCell neutralised it.
std::string UnneutralisedCell(const std::string& cell);

/// Microseconds since 1970 as "2009-04-04T10:20:30.000001Z", and back (false when
/// text is not of that form).
std::string IsoTime(std::int64_t microseconds);
bool ParseIsoTime(const std::string& text, std::int64_t& microseconds);
