// The listing: each record, and a comparison, as lines "LABEL: VALUE".

#include <ostream>
#include <sstream>
#include <string_view>

#include "classlib/file_name.h"
#include "reader/compare.h"
#include "reader/listing_lines.h"
#include "reader/record_output.h"
#include "reader/record_writer.h"
#include "machine/virtualization.h"
#include "reader/request_extras.h"

using State = ComparedItem::State;

// Writes each line between one lines.Begin, which gives the labelled line's stream, and its
// lines.End. The order is fixed: file, the items in kRecordItems order, then adapter, missing and
// doubtful lines for whichever pointer is non-null.
void WriteRecordListing(ListingLines& lines, const MachineTag& tag, const std::string* file,
                        const std::vector<MissingItem>* missing, const AdapterChoice* adapter,
                        const std::vector<DoubtfulItem>* doubtful) {
  auto line = [&](std::string_view label, const auto& value) {
    lines.Begin(label) << value;
    lines.End();
  };
  auto quoted = [&](std::string_view label, const CString& value) {
    WriteQuoted(lines.Begin(label), value);
    lines.End();
  };
  // A null file means the record came from this machine, so an unquoted marker replaces the quoted
  // path.
  if (file) {
    quoted("file", DecodeFileName(*file));
  } else {
    line("file", "(this machine)");
  }
  for (const RecordItem& item : kRecordItems) {
    switch (item.kind) {
      case RecordItemKind::leadingByte:
        break;
      case RecordItemKind::integer:
      case RecordItemKind::flag:
        // item.number is a member pointer applied to tag, so one table entry serves each item, and
        // the value is written unquoted.
        line(item.label, tag.*item.number);
        break;
      case RecordItemKind::text:
        quoted(item.label, tag.*item.text);
        break;
      // Writes a count line, then one quoted line per text numbered from 1: lineLabel L with two
      // texts gives "L 1" and "L 2".
      case RecordItemKind::lines: {
        const CStringArray& texts = tag.*item.lines;
        line(item.label, texts.GetSize());
        std::string label;
        for (int i = 0; i < texts.GetSize(); ++i) {
          label.assign(item.lineLabel).append(" ").append(std::to_string(i + 1));
          quoted(label, texts[i]);
        }
        break;
      }
    }
  }
  if (adapter) {
    // An empty chosen name means no adapter qualified, and its reason is then not written.
    if (adapter->chosen.empty()) {
      line("adapter", "(none)");
    } else {
      // Name and reason are joined before quoting, giving one JSON string, and each passed-over
      // link gets its own line the same way.
      quoted("adapter", DecodeFileName(adapter->chosen + ", " + adapter->reason));
    }
    for (const auto& passed : adapter->passedOver) quoted("passed over", DecodeFileName(passed.name + ": " + passed.reason));
  }
  if (missing) {
    // The item's name goes into the label. A missing reason is written as stored, while a doubtful
    // one is converted from UTF-8 first.
    for (const MissingItem& item : *missing) quoted("missing " + item.item, item.reason);
  }
  if (doubtful) {
    for (const DoubtfulItem& item : *doubtful) quoted("doubtful " + item.item, CString::FromUtf8(item.reason));
  }
}

// Wraps out in a StreamListing so that one body serves every ListingLines.
void WriteRecordListing(std::ostream& out, const MachineTag& tag, const std::string* file,
                        const std::vector<MissingItem>* missing, const AdapterChoice* adapter,
                        const std::vector<DoubtfulItem>* doubtful) {
  StreamListing lines(out);
  WriteRecordListing(lines, tag, file, missing, adapter, doubtful);
}

std::string RecordListing(const MachineTag& tag, const std::string* file) {
  std::ostringstream out;
  WriteRecordListing(out, tag, file);
  return out.str();
}

// Writes the old and new files, the name and company pairs shown but not compared, one line per
// compared item, and then the verdict.
void WriteComparisonListing(ListingLines& lines, const Comparison& comparison, const MachineTag& oldTag,
                            const MachineTag& newTag, const std::string& oldFile, const std::string& newFile) {
  auto pair = [&](const char* label, const CString& oldText, const CString& newText) {
    std::ostream& out = lines.Begin(label);
    WriteQuoted(out, oldText);
    out << " -> ";
    WriteQuoted(out, newText);
    lines.End();
  };
  WriteQuoted(lines.Begin("old"), DecodeFileName(oldFile));
  lines.End();
  WriteQuoted(lines.Begin("new"), DecodeFileName(newFile));
  lines.End();
  pair("name (not compared)", oldTag.m_strName, newTag.m_strName);
  pair("company (not compared)", oldTag.m_strCompany, newTag.m_strCompany);
  for (const ComparedItem& item : comparison.items) {
    std::ostream& out = lines.Begin(item.item);
    // What follows StateText depends on the state: same shows its one text, changed shows old ->
    // new, a one-sided item shows that side's text labelled NEW or OLD, and notInEither adds
    // nothing.
    out << StateText(item.state);
    switch (item.state) {
      case State::same: out << ' '; WriteQuoted(out, item.oldText); break;
      case State::changed: out << ' '; WriteQuoted(out, item.oldText); out << " -> "; WriteQuoted(out, item.newText); break;
      case State::notInOld: out << ", NEW "; WriteQuoted(out, item.newText); break;
      case State::notInNew: out << ", OLD "; WriteQuoted(out, item.oldText); break;
      case State::notInEither: break;
    }
    lines.End();
  }
  lines.Begin("verdict") << VerdictText(comparison);
  lines.End();
}

void WriteComparisonListing(std::ostream& out, const Comparison& comparison, const MachineTag& oldTag,
                            const MachineTag& newTag, const std::string& oldFile, const std::string& newFile) {
  StreamListing lines(out);
  WriteComparisonListing(lines, comparison, oldTag, newTag, oldFile, newFile);
}

namespace {

class ListingFormat final : public RecordWriter {
 public:
  // A blank line precedes every record but the first. The extras follow in a fixed order: origin,
  // notes only when non-empty, the virtualization line, then history.
  void Record(std::ostream& out, const MachineTag& tag, const std::string* file, const RecordAdditions& additions,
              bool first) const override {
    // A blank line between records.
    if (!first) out << '\n';
    WriteRecordListing(out, tag, file, additions.missing, additions.adapter, additions.doubtful);
    if (additions.origin) WriteOriginListing(out, *additions.origin);
    if (additions.notes && !additions.notes->empty()) WriteNotesListing(out, *additions.notes);
    if (additions.virtualization) out << VirtualizationLine(*additions.virtualization) << '\n';
    if (additions.history) WriteHistoryListing(out, *additions.history);
  }
  // Standard error's line says it all.
  bool Failure(std::ostream&, const RecordFailure&) const override { return false; }
  // Skipped parts write nothing either, and false tells the caller there is nothing to flush.
  bool Skipped(std::ostream&, const std::string&, const IntakeOrigin&) const override { return false; }
  void Compared(std::ostream& out, const Comparison& comparison, const ComparedRecords& records) const override {
    WriteComparisonListing(out, comparison, records.oldTag, records.newTag, records.oldFile, records.newFile);
  }
};

}  // namespace

// A function-local static is built once on the first call, even with concurrent callers, and the
// same object is returned every time.
const RecordWriter& ListingWriter() {
  static const ListingFormat format;
  return format;
}
