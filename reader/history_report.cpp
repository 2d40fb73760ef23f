/*
 * Renders a HistoryReport as listing lines, a JSON object and a table cell, each built on
 * HistoryVerdict. A report with seen entries is a queried request. The listing then drops its
 * verdict line, and the JSON stops after the read array, without first_seen, verdict, earlier or
 * changed. The origin texts of seen entries are UTF-8 and pass through DecodeFileName before they
 * are quoted.
 */
#include "reader/history_report.h"

#include <ostream>

#include "classlib/file_name.h"
#include "reader/record_output.h"

namespace {

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  // The separator goes in only once joined holds text, so {"a","b"} gives "a, b".
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

// A UTF-8 text of the history (an origin's file or mail) as a JSON string literal.
std::string QuoteUtf8(const std::string& text) { return QuoteText(DecodeFileName(text)); }

}  // namespace

std::string HistoryVerdict(const HistoryReport& report) {
  const std::size_t n = report.earlier.size();
  if (n == 0) return "new machine";
  return "same machine as " + std::to_string(n) + (n == 1 ? " earlier request" : " earlier requests");
}

void WriteHistoryListing(std::ostream& out, const HistoryReport& report) {
  if (report.seen.empty()) out << "history: " << HistoryVerdict(report) << '\n';
  out << "history request: " << report.id << ", first read " << report.firstRead
      << (report.firstSeen ? "" : ", read before") << '\n';
  for (const SeenRequest& seen : report.seen) {
    out << "history read: " << seen.readAt << ", file " << QuoteUtf8(seen.file);
    if (!seen.attachment.empty()) out << ", attachment " << QuoteUtf8(seen.attachment);
    if (!seen.mailFrom.empty()) out << ", from " << QuoteUtf8(seen.mailFrom);
    out << '\n';
  }
  for (const EarlierRequest& earlier : report.earlier) {
    out << "history earlier: request " << earlier.id << ", first read " << earlier.firstRead << ", name "
        << QuoteText(earlier.name) << ", company " << QuoteText(earlier.company) << '\n';
  }
  // earlier is oldest first, so back() is the latest request, the one the changed items are
  // measured against.
  if (!report.earlier.empty()) {
    out << "history changed since request " << report.earlier.back().id << ": "
        << (report.changed.empty() ? std::string("none") : Joined(report.changed)) << '\n';
  }
}

void WriteHistoryJson(std::ostream& out, const HistoryReport& report) {
  out << "{\"request\":" << report.id << ",\"first_read\":\"" << report.firstRead << '"';
  if (!report.seen.empty()) {
    out << ",\"read\":[";
    for (std::size_t i = 0; i < report.seen.size(); ++i) {
      const SeenRequest& seen = report.seen[i];
      // Every read writes attachment and mail_from, empty or not; the listing leaves empty ones
      // out.
      out << (i ? "," : "") << "{\"read_at\":\"" << seen.readAt << "\",\"file\":" << QuoteUtf8(seen.file)
          << ",\"attachment\":" << QuoteUtf8(seen.attachment) << ",\"mail_from\":" << QuoteUtf8(seen.mailFrom) << '}';
    }
    out << "]}";
    return;
  }
  out << ",\"first_seen\":" << (report.firstSeen ? "true" : "false") << ",\"verdict\":\"" << HistoryVerdict(report)
      << "\",\"earlier\":[";
  for (std::size_t i = 0; i < report.earlier.size(); ++i) {
    const EarlierRequest& earlier = report.earlier[i];
    out << (i ? "," : "") << "{\"request\":" << earlier.id << ",\"first_read\":\"" << earlier.firstRead
        << "\",\"name\":" << QuoteText(earlier.name) << ",\"company\":" << QuoteText(earlier.company) << '}';
  }
  out << "],\"changed\":[";
  for (std::size_t i = 0; i < report.changed.size(); ++i) {
    out << (i ? "," : "") << QuoteText(CString::FromUtf8(report.changed[i]));
  }
  out << "]}";
}

CString HistoryCell(const HistoryReport& report) {
  std::u16string cell = CString::FromUtf8(HistoryVerdict(report)).str();
  // A new machine's cell is the bare verdict, with no parentheses and no changed part.
  if (report.earlier.empty()) return CString(std::move(cell));
  cell += u" (";
  for (std::size_t i = 0; i < report.earlier.size(); ++i) {
    const EarlierRequest& earlier = report.earlier[i];
    if (i) cell += u"; ";
    // substr(0, 10) keeps the day of an ISO stamp: "2026-12-01T10:20:30Z" gives "2026-12-01"; a
    // shorter stamp stays whole.
    cell += CString::FromUtf8(std::to_string(earlier.id) + ", " + earlier.firstRead.substr(0, 10) + ", ").str();
    cell += earlier.name.str() + u", " + earlier.company.str();
  }
  cell += u"); changed: ";
  cell += CString::FromUtf8(report.changed.empty() ? std::string("none") : Joined(report.changed)).str();
  return CString(std::move(cell));
}
