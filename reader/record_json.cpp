// The JSON lines: each record, each file that could not be read, and a comparison, as
// one object on a line.

#include <ostream>
#include <sstream>

#include "classlib/file_name.h"
#include "reader/compare.h"
#include "reader/json_text.h"
#include "reader/record_output.h"
#include "reader/record_writer.h"
#include "reader/request_extras.h"

using State = ComparedItem::State;

namespace {

// One item's JSON value.
void WriteItemValue(std::ostream& out, const MachineTag& tag, const RecordItem& item) {
  // Integers and flags are written as the stored number, texts through WriteQuoted, and line items
  // as a JSON array of quoted texts.
  switch (item.kind) {
    case RecordItemKind::leadingByte:
      break;
    case RecordItemKind::integer:
    case RecordItemKind::flag:
      out << tag.*item.number;
      break;
    case RecordItemKind::text:
      WriteQuoted(out, tag.*item.text);
      break;
    case RecordItemKind::lines: {
      // A comma goes before every element but the first, so an item with no lines gives "[]".
      out << '[';
      bool first = true;
      for (const CString& line : (tag.*item.lines).data()) {
        if (!first) out << ',';
        first = false;
        WriteQuoted(out, line);
      }
      out << ']';
      break;
    }
  }
}

// The record's items as members ",KEY:VALUE" (and ",KEY:{PART:VALUE,...}"), each
// object where its first part is stored, its members in stored order.
void WriteItemsJson(std::ostream& out, const MachineTag& tag) {
  // Each key is written once, at the item that passes FirstOfKey. A key without parts takes its
  // value directly. A key with parts becomes an object that gathers every later item of the same
  // key; for example, parts at indices 3 and 5 give ",KEY:{PART3:V3,PART5:V5}".
  for (std::size_t i = 0; i < kRecordItems.size(); ++i) {
    const RecordItem& item = kRecordItems[i];
    if (!FirstOfKey(i)) continue;
    out << ",\"" << item.key << "\":";
    if (!item.part) {
      WriteItemValue(out, tag, item);
      continue;
    }
    out << '{';
    const char* separator = "";
    // The scan starts at i, the item that passed FirstOfKey, and skips items of other keys that
    // lie between the parts.
    for (std::size_t j = i; j < kRecordItems.size(); ++j) {
      if (!SameKey(kRecordItems[j].key, item.key)) continue;
      out << separator << '"' << kRecordItems[j].part << "\":";
      WriteItemValue(out, tag, kRecordItems[j]);
      separator = ",";
    }
    out << '}';
  }
}

}  // namespace

// WriteRecordJsonMembers leaves the object open, and this only closes it. JsonFormat::Record calls
// the members form directly so it can append its extras before its own '}'.
void WriteRecordJson(std::ostream& out, const MachineTag& tag, const std::string* file,
                     const std::vector<MissingItem>* missing, const AdapterChoice* adapter,
                     const std::vector<DoubtfulItem>* doubtful) {
  WriteRecordJsonMembers(out, tag, file, missing, adapter, doubtful);
  out << '}';
}

void WriteRecordJsonMembers(std::ostream& out, const MachineTag& tag, const std::string* file,
                            const std::vector<MissingItem>* missing, const AdapterChoice* adapter,
                            const std::vector<DoubtfulItem>* doubtful) {
  // Compact: no space after ':' or ','; keys in this order.
  auto quote = [&](const CString& text) { WriteQuoted(out, text); };
  // The members come in a fixed order: file, the items, then adapter, missing and doubtful. Each
  // of the last three is written only when its pointer is given; without a pointer the key is left
  // out rather than written as null.
  out << "{\"file\":";
  if (file) {
    quote(DecodeFileName(*file));
  } else {
    out << "null";
  }
  WriteItemsJson(out, tag);
  if (adapter) {
    out << ",\"adapter\":{\"name\":";
    // An empty chosen name stands for no adapter chosen and is written as null, not as "".
    if (adapter->chosen.empty()) {
      out << "null";
    } else {
      quote(DecodeFileName(adapter->chosen));
    }
    out << ",\"reason\":";
    quote(DecodeFileName(adapter->reason));
    out << ",\"passed_over\":[";
    for (size_t i = 0; i < adapter->passedOver.size(); ++i) {
      out << (i ? "," : "") << "{\"name\":";
      quote(DecodeFileName(adapter->passedOver[i].name));
      out << ",\"reason\":";
      quote(DecodeFileName(adapter->passedOver[i].reason));
      out << '}';
    }
    out << "]}";
  }
  if (missing) {
    out << ",\"missing\":[";
    for (size_t i = 0; i < missing->size(); ++i) {
      out << (i ? "," : "") << "{\"item\":";
      // Item labels are UTF-8 and go through FromUtf8, while a missing item's reason is already a
      // CString and is quoted as it is.
      quote(CString::FromUtf8((*missing)[i].item));
      out << ",\"reason\":";
      quote((*missing)[i].reason);
      out << '}';
    }
    out << ']';
  }
  if (doubtful) {
    out << ",\"doubtful\":[";
    for (size_t i = 0; i < doubtful->size(); ++i) {
      out << (i ? "," : "") << "{\"item\":";
      quote(CString::FromUtf8((*doubtful)[i].item));
      out << ",\"reason\":";
      quote(CString::FromUtf8((*doubtful)[i].reason));
      out << '}';
    }
    out << ']';
  }
}

// Builds the same object in a string rather than on a stream, with no line end after it.
std::string RecordJson(const MachineTag& tag, const std::string* file) {
  std::ostringstream out;
  WriteRecordJson(out, tag, file);
  return out.str();
}

std::string ErrorJson(const std::string& file, const std::string& reason, const std::string& cause) {
  // Built from quoted texts: this runs where memory may have run out.
  std::ostringstream out;
  out << "{\"file\":";
  WriteQuoted(out, DecodeFileName(file));
  out << ",\"error\":";
  WriteQuoted(out, DecodeFileName(reason));
  if (!cause.empty()) {
    out << ",\"archive_error\":";
    WriteQuoted(out, DecodeFileName(cause));
  }
  out << '}';
  return out.str();
}

void WriteComparisonJson(std::ostream& out, const Comparison& comparison, const MachineTag& oldTag,
                         const MachineTag& newTag, const std::string& oldFile, const std::string& newFile) {
  // Writes one side as "KEY":{"file","name","company"}, without a leading comma; the caller puts
  // the comma between the two sides.
  auto side = [&](const char* key, const MachineTag& tag, const std::string& file) {
    out << '"' << key << "\":{\"file\":";
    WriteQuoted(out, DecodeFileName(file));
    out << ",\"name\":";
    WriteQuoted(out, tag.m_strName);
    out << ",\"company\":";
    WriteQuoted(out, tag.m_strCompany);
    out << '}';
  };
  auto text = [&](bool present, const CString& value) {
    if (present) {
      WriteQuoted(out, value);
    } else {
      out << "null";
    }
  };
  out << '{';
  side("old", oldTag, oldFile);
  out << ',';
  side("new", newTag, newFile);
  out << ",\"items\":[";
  bool first = true;
  for (const ComparedItem& item : comparison.items) {
    out << (first ? "" : ",") << "{\"item\":\"" << item.item << "\",\"state\":\"" << StateText(item.state)
        << "\",\"old\":";
    first = false;
    // The old text is null only when the item is absent from the old record or from both; a same
    // or changed item always carries both texts.
    text(item.state != State::notInOld && item.state != State::notInEither, item.oldText);
    out << ",\"new\":";
    text(item.state != State::notInNew && item.state != State::notInEither, item.newText);
    out << '}';
  }
  out << "],\"verdict\":";
  WriteQuoted(out, CString::FromUtf8(VerdictText(comparison)));
  // Any verdict other than same or changed is written as "different".
  const char* match = comparison.verdict == Comparison::Verdict::same      ? "same"
                      : comparison.verdict == Comparison::Verdict::changed ? "changed"
                                                                           : "different";
  out << ",\"match\":\"" << match << "\",\"changed\":[";
  for (std::size_t i = 0; i < comparison.changed.size(); ++i) {
    out << (i ? "," : "") << '"' << comparison.changed[i] << '"';
  }
  out << "],\"status\":" << VerdictStatus(comparison.verdict) << '}';
}

namespace {

// Every output here ends with its own line end, so each record, failure, skip and comparison takes
// exactly one line.
class JsonFormat final : public RecordWriter {
 public:
  void Record(std::ostream& out, const MachineTag& tag, const std::string* file, const RecordAdditions& additions,
              bool) const override {
    // The extras go after the record's own members and before the closing "}". Empty notes are
    // left out, and history is written as a nested value under its key.
    WriteRecordJsonMembers(out, tag, file, additions.missing, additions.adapter, additions.doubtful);
    if (additions.origin) WriteOriginJson(out, *additions.origin);
    if (additions.notes && !additions.notes->empty()) WriteNotesJson(out, *additions.notes);
    if (additions.virtualization) WriteVirtualizationJson(out, *additions.virtualization);
    if (additions.history) {
      out << ",\"history\":";
      WriteHistoryJson(out, *additions.history);
    }
    out << "}\n";
  }
  bool Failure(std::ostream& out, const RecordFailure& failure) const override {
    // A record cut off by the failure ends its line, so that the error stays a line of its own.
    if (failure.cutOff) out << '\n';
    out << (failure.origin ? InputErrorJson(failure.file, failure.reason, failure.cause, *failure.origin)
                           : ErrorJson(failure.file, failure.reason, failure.cause))
        << '\n';
    return true;
  }
  bool Skipped(std::ostream& out, const std::string& file, const IntakeOrigin& origin) const override {
    out << SkippedJson(file, origin) << '\n';
    return true;
  }
  void Compared(std::ostream& out, const Comparison& comparison, const ComparedRecords& records) const override {
    WriteComparisonJson(out, comparison, records.oldTag, records.newTag, records.oldFile, records.newFile);
    out << '\n';
  }
};

}  // namespace

// A single function-local static instance is built on the first call and shared by every caller
// after that.
const RecordWriter& JsonWriter() {
  static const JsonFormat format;
  return format;
}
