// The listing: each record, and a comparison, as lines "LABEL: VALUE".

#include <ostream>
#include <sstream>

#include "classlib/file_name.h"
#include "reader/compare.h"
#include "reader/record_output.h"
#include "reader/record_writer.h"

using State = ComparedItem::State;

void WriteRecordListing(std::ostream& out, const MachineTag& tag, const std::string* file,
                        const std::vector<MissingItem>* missing, const AdapterChoice* adapter,
                        const std::vector<DoubtfulItem>* doubtful) {
  auto line = [&](const char* label, const auto& value) { out << label << ": " << value << '\n'; };
  auto quoted = [&](const char* label, const CString& value) {
    out << label << ": ";
    WriteQuoted(out, value);
    out << '\n';
  };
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
        line(item.label, tag.*item.number);
        break;
      case RecordItemKind::text:
        quoted(item.label, tag.*item.text);
        break;
      case RecordItemKind::lines: {
        const CStringArray& lines = tag.*item.lines;
        line(item.label, lines.GetSize());
        for (int i = 0; i < lines.GetSize(); ++i) {
          out << item.lineLabel << ' ' << i + 1 << ": ";
          WriteQuoted(out, lines[i]);
          out << '\n';
        }
        break;
      }
    }
  }
  if (adapter) {
    if (adapter->chosen.empty()) {
      line("adapter", "(none)");
    } else {
      quoted("adapter", DecodeFileName(adapter->chosen + ", " + adapter->reason));
    }
    for (const auto& passed : adapter->passedOver) quoted("passed over", DecodeFileName(passed.name + ": " + passed.reason));
  }
  if (missing) {
    for (const MissingItem& item : *missing) quoted(("missing " + item.item).c_str(), item.reason);
  }
  if (doubtful) {
    for (const DoubtfulItem& item : *doubtful) {
      quoted(("doubtful " + item.item).c_str(), CString::FromUtf8(item.reason));
    }
  }
}

std::string RecordListing(const MachineTag& tag, const std::string* file) {
  std::ostringstream out;
  WriteRecordListing(out, tag, file);
  return out.str();
}

void WriteComparisonListing(std::ostream& out, const Comparison& comparison, const MachineTag& oldTag,
                            const MachineTag& newTag, const std::string& oldFile, const std::string& newFile) {
  auto pair = [&](const char* label, const CString& oldText, const CString& newText) {
    out << label << ": ";
    WriteQuoted(out, oldText);
    out << " -> ";
    WriteQuoted(out, newText);
    out << '\n';
  };
  out << "old: ";
  WriteQuoted(out, DecodeFileName(oldFile));
  out << "\nnew: ";
  WriteQuoted(out, DecodeFileName(newFile));
  out << '\n';
  pair("name (not compared)", oldTag.m_strName, newTag.m_strName);
  pair("company (not compared)", oldTag.m_strCompany, newTag.m_strCompany);
  for (const ComparedItem& item : comparison.items) {
    out << item.item << ": " << StateText(item.state);
    switch (item.state) {
      case State::same: out << ' '; WriteQuoted(out, item.oldText); break;
      case State::changed: out << ' '; WriteQuoted(out, item.oldText); out << " -> "; WriteQuoted(out, item.newText); break;
      case State::notInOld: out << ", NEW "; WriteQuoted(out, item.newText); break;
      case State::notInNew: out << ", OLD "; WriteQuoted(out, item.oldText); break;
      case State::notInEither: break;
    }
    out << '\n';
  }
  out << "verdict: " << VerdictText(comparison) << '\n';
}

namespace {

class ListingFormat final : public RecordWriter {
 public:
  void Record(std::ostream& out, const MachineTag& tag, const std::string* file, const RecordAdditions& additions,
              bool first) const override {
    // A blank line between records.
    if (!first) out << '\n';
    WriteRecordListing(out, tag, file, additions.missing, additions.adapter, additions.doubtful);
  }
  // Standard error's line says it all.
  bool Failure(std::ostream&, const RecordFailure&) const override { return false; }
  void Compared(std::ostream& out, const Comparison& comparison, const ComparedRecords& records) const override {
    WriteComparisonListing(out, comparison, records.oldTag, records.newTag, records.oldFile, records.newFile);
  }
};

}  // namespace

const RecordWriter& ListingWriter() {
  static const ListingFormat format;
  return format;
}
