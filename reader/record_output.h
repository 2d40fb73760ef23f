#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "classlib/cstring.h"
#include "machine/platform.h"
#include "machine/machine_tag.h"
#include "machine/probes.h"
#include "reader/record_checks.h"

/// The text as a JSON string literal, quotes included (AppendJsonEscaped's string
/// form).
std::string QuoteText(const CString& text);

/// Writes the text to out as a JSON string literal, quotes included, as QuoteText
/// gives it; a long text goes in pieces, so that no copy of the whole text is made.
void WriteQuoted(std::ostream& out, const CString& text);

/// The record as one JSON object on one line: "file" (the path, or null when file is
/// null), "tag_word", the four items with their stored flags, "name" and "company".
/// Written field by field, so that the memory it takes stays that of one text piece,
/// however many lines the record holds.
/// With adapter given, a member "adapter" follows the items: {"name":.. (null when
/// none qualifies),"reason":..,"passed_over":[{"name":..,"reason":..}]}.
/// With missing given, a member "missing" lists them: [{"item":..,"reason":..}].
/// With doubtful given (CheckRecord), a last member "doubtful" lists them, also when
/// there are none: [{"item":..,"reason":..}].
void WriteRecordJson(std::ostream& out, const MachineTag& tag, const std::string* file,
                     const std::vector<MissingItem>* missing = nullptr,
                     const AdapterChoice* adapter = nullptr,
                     const std::vector<DoubtfulItem>* doubtful = nullptr);
/// WriteRecordJson without the closing brace, for an object that adds members.
void WriteRecordJsonMembers(std::ostream& out, const MachineTag& tag, const std::string* file,
                            const std::vector<MissingItem>* missing = nullptr,
                            const AdapterChoice* adapter = nullptr,
                            const std::vector<DoubtfulItem>* doubtful = nullptr);
std::string RecordJson(const MachineTag& tag, const std::string* file);

/// {"file": file, "error": reason} on one line; with a cause (RequestError's
/// archiveCause) a last member "archive_error": cause.
std::string ErrorJson(const std::string& file, const std::string& reason, const std::string& cause = {});

/// Every field of the record on a line of its own, in stored order, texts quoted as
/// JSON strings. The first line names the file, or says the record comes from this
/// machine when file is null. Written line by line, as WriteRecordJson.
/// With adapter given, the items are followed by a line "adapter: NAME, REASON" (or
/// "adapter: (none)") and a line "passed over: NAME: REASON" for each other link,
/// the texts quoted. With missing given, a line "missing ITEM: REASON" follows for
/// each, the reason quoted. With doubtful given, a line "doubtful ITEM: REASON"
/// follows for each, the reason quoted.
void WriteRecordListing(std::ostream& out, const MachineTag& tag, const std::string* file,
                        const std::vector<MissingItem>* missing = nullptr,
                        const AdapterChoice* adapter = nullptr,
                        const std::vector<DoubtfulItem>* doubtful = nullptr);
std::string RecordListing(const MachineTag& tag, const std::string* file);
