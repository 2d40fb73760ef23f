#pragma once

// What a request read from an input carries besides its record, in every output: where
// it was found inside its input (saved mail, a mailbox, an archive) and the notes on
// its items, which inform and are no doubt. Written after the record's own lines and
// members, so that a request file's record reads as it always has.

#include <iosfwd>
#include <string>
#include <vector>

#include "intake/origin.h"
#include "machine/machine_tag.h"
#include "machine/platform.h"

/// The notes on a record that are no doubt: AdapterAddressNotes on its adapter
/// address where its flag is set, in their words, in their order.
std::vector<std::string> RecordNotes(const MachineTag& tag);

/// The origin cell of a row: the path as given; inside an input, then " > " and the
/// origin's path, then each field the innermost message has, as "; From: ...",
/// "; Date: ...", "; Subject: ...", "; Message-ID: ...".
std::string OriginCell(const std::string& path, const IntakeOrigin& origin);

/// For a request inside its input, the listing's lines of where: "origin: PATH" (the
/// origin's path), then those of the innermost message's fields it has ("from",
/// "date", "subject", "message id"), then "attachment: NAME" or "member: PATH" for
/// the innermost part or member with a name; values quoted as JSON strings. Nothing
/// for an empty origin.
void WriteOriginListing(std::ostream& out, const IntakeOrigin& origin);

/// A line "note: TEXT" for each note, the text quoted.
void WriteNotesListing(std::ostream& out, const std::vector<std::string>& notes);

/// For a request inside its input, the member ,"found_in":[STEP,...], the origin's
/// steps outermost first, each {"kind":..,"number":..} and every text of
/// kOriginFields; nothing for an empty origin.
void WriteOriginJson(std::ostream& out, const IntakeOrigin& origin);

/// The member ,"notes":[TEXT,...].
void WriteNotesJson(std::ostream& out, const std::vector<std::string>& notes);

/// What a skipped part or member is said to be: "not a request".
inline constexpr const char* kSkippedText = "not a request";

/// {"file": path, "skipped": kSkippedText, "found_in": [...]} on one line.
std::string SkippedJson(const std::string& path, const IntakeOrigin& origin);

/// ErrorJson (record_output.h), with "found_in" last where origin is not empty.
std::string InputErrorJson(const std::string& path, const std::string& reason, const std::string& cause,
                           const IntakeOrigin& origin);

/// talvenor-read --machine --json: the member ,"virtualization":{"kind":..,"what":..,
/// "evidence":[{"source":..,"value":..}]}, kind as VirtualizationKindName gives it,
/// what null where nothing is named, a value null where its source has none.
void WriteVirtualizationJson(std::ostream& out, const Virtualization& virtualization);
