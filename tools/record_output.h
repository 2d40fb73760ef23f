#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "classlib/cstring.h"
#include "machine/machine_tag.h"
#include "machine/probes.h"

/// The bytes of a file name, or of a message naming one, as text: UTF-8 decoded, and
/// each byte that is no part of a well-formed sequence kept as the lone surrogate
/// U+DC00 + byte (U+DC80..U+DCFF), which the outputs show as its escape \udcXX. Valid
/// UTF-8 never decodes to a lone surrogate, so different bytes give different texts.
CString BytesAsText(std::string_view bytes);

/// Gives a fresh candidate nonce: a few ASCII letters or digits, which JSON output
/// carries unescaped.
using NonceSource = std::function<std::string()>;

/// Sixteen random letters and digits.
std::string RandomNonce();

/// Turns UTF-16 texts into JSON string values without losing a code unit. Valid text
/// becomes UTF-8; each lone surrogate, C1 control (U+0080..U+009F) and line or
/// paragraph separator (U+2028, U+2029) becomes the nonce followed by its four
/// lower-case hexadecimal digits, a placeholder that DumpJson turns into the escape
/// \uXXXX after the document is dumped.
class Utf16JsonText {
 public:
  explicit Utf16JsonText(std::string nonce) : m_nonce(std::move(nonce)) {}
  nlohmann::ordered_json operator()(const CString& text);
  const std::string& Nonce() const { return m_nonce; }
  std::size_t Placeholders() const { return m_placeholders; }

 private:
  std::string m_nonce;
  std::size_t m_placeholders = 0;
};

/// Builds a document with build, dumps it on one line and puts every lone surrogate
/// back as its \uXXXX escape. A nonce is accepted only when the dumped text holds it
/// exactly at the placeholders and nowhere else, overlapping occurrences included;
/// otherwise the document is built again with the next nonce, so no text can be
/// mistaken for a placeholder.
std::string DumpJson(const std::function<nlohmann::ordered_json(Utf16JsonText&)>& build,
                     const NonceSource& nonces = RandomNonce);

/// The text as a JSON string literal, quotes included.
std::string QuoteText(const CString& text, const NonceSource& nonces = RandomNonce);

/// Writes the text to out as a JSON string literal, quotes included, as QuoteText
/// gives it; a long text goes in pieces, so that no copy of the whole text is made.
void WriteQuoted(std::ostream& out, const CString& text, const NonceSource& nonces = RandomNonce);

/// The record as one JSON object on one line: "file" (the path, or null when file is
/// null), "tag_word", the four items with their stored flags, "name" and "company".
/// Written field by field, so that the memory it takes stays that of one text piece,
/// however many lines the record holds.
/// With missing given, a last member "missing" lists them: [{"item":..,"reason":..}].
void WriteRecordJson(std::ostream& out, const MachineTag& tag, const std::string* file,
                     const NonceSource& nonces = RandomNonce, const std::vector<MissingItem>* missing = nullptr);
std::string RecordJson(const MachineTag& tag, const std::string* file, const NonceSource& nonces = RandomNonce);

/// {"file": file, "error": reason} on one line.
std::string ErrorJson(const std::string& file, const std::string& reason);

/// Every field of the record on a line of its own, in stored order, texts quoted as
/// JSON strings. The first line names the file, or says the record comes from this
/// machine when file is null. Written line by line, as WriteRecordJson.
/// With missing given, a line "missing ITEM: REASON" follows for each, the reason quoted.
void WriteRecordListing(std::ostream& out, const MachineTag& tag, const std::string* file,
                        const NonceSource& nonces = RandomNonce, const std::vector<MissingItem>* missing = nullptr);
std::string RecordListing(const MachineTag& tag, const std::string* file, const NonceSource& nonces = RandomNonce);
