#include "reader/record_output.h"

#include "classlib/file_name.h"
#include "reader/json_text.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string_view>

namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// One item's JSON value.
void WriteItemValue(std::ostream& out, const MachineTag& tag, const RecordItem& item) {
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

bool SameGroup(const char* a, const char* b) { return a && b && std::string_view(a) == b; }

// The record's items as members ",NAME:VALUE" (and ",GROUP:{NAME:VALUE,...}"), each
// object where its first item is stored, its members in stored order.
void WriteItemsJson(std::ostream& out, const MachineTag& tag) {
  for (std::size_t i = 0; i < kRecordItems.size(); ++i) {
    const RecordItem& item = kRecordItems[i];
    if (!item.jsonMember) continue;
    if (!item.jsonGroup) {
      out << ",\"" << item.jsonMember << "\":";
      WriteItemValue(out, tag, item);
      continue;
    }
    const bool opened = std::any_of(kRecordItems.begin(), kRecordItems.begin() + static_cast<std::ptrdiff_t>(i),
                                    [&](const RecordItem& earlier) { return SameGroup(earlier.jsonGroup, item.jsonGroup); });
    if (opened) continue;
    out << ",\"" << item.jsonGroup << "\":{";
    const char* separator = "";
    for (std::size_t j = i; j < kRecordItems.size(); ++j) {
      if (!SameGroup(kRecordItems[j].jsonGroup, item.jsonGroup)) continue;
      out << separator << '"' << kRecordItems[j].jsonMember << "\":";
      WriteItemValue(out, tag, kRecordItems[j]);
      separator = ",";
    }
    out << '}';
  }
}

}  // namespace

std::string QuoteText(const CString& text) {
  std::string out = "\"";
  AppendJsonEscaped(out, text.str(), JsonEscape::string);
  out += '"';
  return out;
}

void WriteQuoted(std::ostream& out, const CString& value) {
  const std::u16string_view units = value.str();
  // Each unit is escaped on its own, so the escaped pieces join to the escaped whole.
  // A piece never ends between the two halves of a surrogate pair, which would turn a
  // valid pair into two lone surrogates.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string piece = "\"";
  for (std::size_t from = 0; from < units.size();) {
    std::size_t n = std::min(kPiece, units.size() - from);
    if (from + n < units.size() && IsHigh(units[from + n - 1]) && IsLow(units[from + n])) --n;
    AppendJsonEscaped(piece, units.substr(from, n), JsonEscape::string);
    from += n;
    if (from < units.size()) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      piece.clear();
    }
  }
  piece += '"';
  out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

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
  out << "{\"file\":";
  if (file) {
    quote(DecodeFileName(*file));
  } else {
    out << "null";
  }
  WriteItemsJson(out, tag);
  if (adapter) {
    out << ",\"adapter\":{\"name\":";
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
    if (adapter->chosen.empty()) {
      line("adapter", "(none)");
    } else {
      quoted("adapter", DecodeFileName(adapter->chosen + ", " + adapter->reason));
    }
    for (const auto& passed : adapter->passedOver) quoted("passed over", DecodeFileName(passed.name + ": " + passed.reason));
  }
  if (missing) {
    for (const MissingItem& item : *missing) quoted("missing " + item.item, item.reason);
  }
  if (doubtful) {
    for (const DoubtfulItem& item : *doubtful) quoted("doubtful " + item.item, CString::FromUtf8(item.reason));
  }
}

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
