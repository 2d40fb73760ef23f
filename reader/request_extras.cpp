/*
 * Formats where a request was found inside its input, its notes and its virtualization findings,
 * as listing lines and as JSON members. kMessageFields fixes which message fields appear, and in
 * what order, for both OriginCell and WriteOriginListing. Each JSON writer starts its member with
 * a comma, so it is called after a record object's members and before its closing brace.
 */
#include "reader/request_extras.h"

#include <ostream>
#include <sstream>

#include "classlib/file_name.h"
#include "machine/adapter_notes.h"
#include "machine/virtualization.h"
#include "reader/record_output.h"

namespace {

// The innermost message's fields in the order the listing and the cell show them,
// with the listing's label and the cell's.
struct MessageField {
  std::string OriginStep::*member;
  const char* label;
  const char* cell;
};
// The order here is the order of both the cell and the listing lines, so a field added here
// appears in both.
constexpr MessageField kMessageFields[] = {
    {&OriginStep::from, "from", "From"},
    {&OriginStep::date, "date", "Date"},
    {&OriginStep::subject, "subject", "Subject"},
    {&OriginStep::messageId, "message id", "Message-ID"},
};

void Quoted(std::ostream& out, const std::string& utf8) { WriteQuoted(out, CString::FromUtf8(utf8)); }

}  // namespace

std::vector<std::string> RecordNotes(const MachineTag& tag) {
  std::vector<std::string> notes;
  // Without the adapter address flag there are no notes, and the address is not examined.
  if (!tag.m_bMacAddress) return notes;
  for (const AdapterNote& note : AdapterAddressNotes(tag.m_strMacAddress)) notes.push_back(note.text);
  return notes;
}

// Example: path "mail.eml", origin path P and a message with only a subject S give "mail.eml > P;
// Subject: S". Empty fields are left out.
std::string OriginCell(const std::string& path, const IntakeOrigin& origin) {
  std::string cell = path;
  const std::string inside = origin.Path();
  if (!inside.empty()) cell += " > " + inside;
  if (const OriginStep* message = origin.Message()) {
    for (const MessageField& field : kMessageFields) {
      const std::string& value = message->*field.member;
      if (!value.empty()) cell += std::string("; ") + field.cell + ": " + value;
    }
  }
  return cell;
}

void WriteOriginListing(std::ostream& out, const IntakeOrigin& origin) {
  // Returns before chain.back() below, which needs at least one step.
  if (origin.chain.empty()) return;
  out << "origin: ";
  Quoted(out, origin.Path());
  out << '\n';
  if (const OriginStep* message = origin.Message()) {
    for (const MessageField& field : kMessageFields) {
      const std::string& value = message->*field.member;
      if (value.empty()) continue;
      out << field.label << ": ";
      Quoted(out, value);
      out << '\n';
    }
  }
  const OriginStep& last = origin.chain.back();
  // The innermost step names a part only when it is not a message and has a name, and any kind
  // other than member is labelled attachment.
  if (last.kind != OriginKind::message && !last.name.empty()) {
    out << (last.kind == OriginKind::member ? "member: " : "attachment: ");
    Quoted(out, last.name);
    out << '\n';
  }
}

void WriteNotesListing(std::ostream& out, const std::vector<std::string>& notes) {
  for (const std::string& note : notes) {
    out << "note: ";
    Quoted(out, note);
    out << '\n';
  }
}

void WriteOriginJson(std::ostream& out, const IntakeOrigin& origin) {
  if (origin.chain.empty()) return;
  out << ",\"found_in\":[";
  for (std::size_t i = 0; i < origin.chain.size(); ++i) {
    const OriginStep& step = origin.chain[i];
    // Steps go outermost first. Every kOriginFields text is written even when empty, so each step
    // object has the same members.
    out << (i ? "," : "") << "{\"kind\":\"" << OriginKindName(step.kind) << "\",\"number\":" << step.number;
    for (const OriginField& field : kOriginFields) {
      out << ",\"" << field.json << "\":";
      Quoted(out, step.*field.member);
    }
    out << '}';
  }
  out << ']';
}

void WriteNotesJson(std::ostream& out, const std::vector<std::string>& notes) {
  // The member is written even when there are no notes, as an empty array.
  out << ",\"notes\":[";
  for (std::size_t i = 0; i < notes.size(); ++i) {
    out << (i ? "," : "");
    Quoted(out, notes[i]);
  }
  out << ']';
}

std::string SkippedJson(const std::string& path, const IntakeOrigin& origin) {
  std::ostringstream out;
  out << "{\"file\":";
  WriteQuoted(out, DecodeFileName(path));
  out << ",\"skipped\":\"" << kSkippedText << '"';
  WriteOriginJson(out, origin);
  out << '}';
  return out.str();
}

std::string InputErrorJson(const std::string& path, const std::string& reason, const std::string& cause,
                           const IntakeOrigin& origin) {
  std::string json = ErrorJson(path, reason, cause);
  if (origin.chain.empty()) return json;
  std::ostringstream found;
  WriteOriginJson(found, origin);
  // Inserts before ErrorJson's last character, which this relies on being its closing brace, so
  // found_in becomes the last member.
  json.insert(json.size() - 1, found.str());
  return json;
}

void WriteVirtualizationJson(std::ostream& out, const Virtualization& virtualization) {
  // The machine's texts as it gave them: a byte outside UTF-8 kept as a file name's is.
  auto quote = [&](const std::string& text) { WriteQuoted(out, DecodeFileName(text)); };
  out << ",\"virtualization\":{\"kind\":\"" << VirtualizationKindName(virtualization.kind) << "\",\"what\":";
  // With no name the value is null rather than an empty string, and a missing evidence value below
  // is written the same way.
  if (virtualization.what.empty()) {
    out << "null";
  } else {
    quote(virtualization.what);
  }
  out << ",\"evidence\":[";
  for (std::size_t i = 0; i < virtualization.evidence.size(); ++i) {
    const Virtualization::Evidence& evidence = virtualization.evidence[i];
    out << (i ? "," : "") << "{\"source\":";
    quote(evidence.source);
    out << ",\"value\":";
    if (evidence.value) {
      quote(*evidence.value);
    } else {
      out << "null";
    }
    out << '}';
  }
  out << "]}";
}
