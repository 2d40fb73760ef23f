// Linux side of the containers seam: messages parsed by GMime 3.
#include <gmime/gmime.h>

#include <memory>
#include <mutex>
#include <string>

#include "intake/containers.h"

namespace {

// Owns one GObject reference and drops it with g_object_unref when the pointer goes out of scope;
// here it wraps only objects returned by GMime's new and construct calls.
template <class T>
struct GObjectFree {
  void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectFree<T>>;

struct GFreeText {
  void operator()(char* text) const { g_free(text); }
};

// UTF-8 whatever GMime made of the header's bytes.
std::string Utf8(const char* text) {
  // A null text yields an empty string; g_utf8_make_valid copies the text with invalid sequences
  // replaced, and that copy is freed once the std::string is made from it.
  if (!text) return {};
  const std::unique_ptr<char, GFreeText> valid(g_utf8_make_valid(text, -1));
  return valid.get();
}

// Takes a string GMime allocated and frees it on return; Utf8 copies it first, so the free comes
// after the copy.
std::string TakeUtf8(char* text) {
  const std::unique_ptr<char, GFreeText> owned(text);
  return Utf8(text);
}

void InitialiseGMime() {
  // call_once runs g_mime_init a single time even when several threads open messages at once.
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// What the parser said that makes the message unfit to read.
struct ParserWarnings {
  bool truncated = false;
  bool nestingOverflow = false;
};

// The parser's warning callback, with the ParserWarnings given as its data; only these two codes
// are recorded and every other code is ignored.
void NoteWarning(gint64, GMimeParserWarning code, const gchar*, gpointer data) {
  auto* warnings = static_cast<ParserWarnings*>(data);
  if (code == GMIME_WARN_TRUNCATED_MESSAGE) warnings->truncated = true;
  if (code == GMIME_CRIT_NESTING_OVERFLOW) warnings->nestingOverflow = true;
}

// The header's size as the sum of each field's name and raw value lengths, without separators: a
// field "To" with a 10-byte raw value counts 12.
std::uint64_t HeaderBytes(GMimeObject* object) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(object);
  std::uint64_t bytes = 0;
  const int count = g_mime_header_list_get_count(headers);
  for (int i = 0; i < count; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    const char* name = g_mime_header_get_name(header);
    const char* value = g_mime_header_get_raw_value(header);
    bytes += (name ? std::char_traits<char>::length(name) : 0) + (value ? std::char_traits<char>::length(value) : 0);
  }
  return bytes;
}

// number is the message's place in a mailbox, or 0 for a message alone or forwarded; each header
// text is made valid UTF-8 and is empty where the field is absent.
OriginStep MessageStep(GMimeMessage* message, std::uint64_t number) {
  OriginStep step;
  step.kind = OriginKind::message;
  step.number = number;
  if (InternetAddressList* from = g_mime_message_get_from(message);
      from && internet_address_list_length(from) > 0) {
    // The address list is rendered without encoding (FALSE), so names come out decoded; TakeUtf8
    // frees GMime's string.
    step.from = TakeUtf8(internet_address_list_to_string(from, nullptr, FALSE));
  }
  step.date = Utf8(g_mime_object_get_header(GMIME_OBJECT(message), "Date"));
  step.subject = Utf8(g_mime_message_get_subject(message));
  step.messageId = Utf8(g_mime_message_get_message_id(message));
  return step;
}

// Section numbers nest with dots: an outer "2" and index 3 give "2.3", and an empty outer gives
// "3".
std::string Section(const std::string& outer, int index) {
  return outer.empty() ? std::to_string(index) : outer + "." + std::to_string(index);
}

// Walks a parsed message's MIME tree, refusing headers past headerBytes and trees deeper than
// depth, and hands each part that carries content to contents as a leaf.
class MessageWalk {
 public:
  MessageWalk(IntakeContents& contents) : m_contents(contents), m_limits(contents.Limits()) {}

  // A message at depth, the containers around it; its own parts lie one deeper.
  void Message(GMimeMessage* message, IntakeOrigin origin, const std::string& section, int depth) {
    // The message's own header is checked before its body, and the refusal names the message
    // itself, with no section step.
    if (HeaderBytes(GMIME_OBJECT(message)) > m_limits.headerBytes) {
      m_contents.Refuse(std::move(origin), IntakeCause::headerTooLarge, m_limits.headerBytes);
      return;
    }
    GMimeObject* body = g_mime_message_get_mime_part(message);
    // A message with no body yields nothing and no refusal.
    if (!body) return;
    // A message's single part is its section 1, as is a multipart's first part.
    Object(body, origin, GMIME_IS_MULTIPART(body) ? section : Section(section, 1), depth);
  }

 private:
  void Object(GMimeObject* object, const IntakeOrigin& origin, const std::string& section, int depth) {
    // Each multipart and each forwarded message adds one to depth, so with a limit of 32 a part at
    // 33 is refused and nothing beneath it is read.
    if (depth > m_limits.depth) {
      m_contents.Refuse(origin, IntakeCause::nestedTooDeep, static_cast<std::uint64_t>(m_limits.depth));
      return;
    }
    if (HeaderBytes(object) > m_limits.headerBytes) {
      OriginStep step;
      // Only a multipart body reached with an empty section has no section of its own; it is named
      // "1" so that the refusal still points at a section.
      step.section = section.empty() ? "1" : section;
      m_contents.Refuse(origin.With(std::move(step)),
                        IntakeCause::headerTooLarge, m_limits.headerBytes);
      return;
    }
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      const int count = g_mime_multipart_get_count(multipart);
      for (int i = 0; i < count; ++i) {
        // Children are numbered from 1 and lie one deeper than their multipart.
        Object(g_mime_multipart_get_part(multipart, i), origin, Section(section, i + 1), depth + 1);
      }
    } else if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (!inner) return;
      // A forwarded message gets its own message step with number 0, named by the forwarding
      // part's file name; its parts keep this part's section as their prefix.
      OriginStep step = MessageStep(inner, 0);
      step.name = Utf8(g_mime_object_get_content_disposition_parameter(object, "filename"));
      Message(inner, origin.With(std::move(step)), section, depth + 1);
    } else if (GMIME_IS_PART(object)) {
      // A leaf part stays at its parent's depth; objects of any other kind are skipped.
      Part(GMIME_PART(object), origin, section, depth);
    }
  }

  void Part(GMimePart* part, const IntakeOrigin& origin, const std::string& section, int depth) {
    GMimeObject* object = GMIME_OBJECT(part);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const char* disposition = g_mime_object_get_disposition(object);
    const char* filename = g_mime_part_get_filename(part);
    // Inline text without a file name is skipped; a text attachment, a named text part and any
    // part that is not text are all read.
    const bool text = type && g_mime_content_type_is_type(type, "text", "*");
    const bool attached = disposition && g_ascii_strcasecmp(disposition, GMIME_DISPOSITION_ATTACHMENT) == 0;
    // The message's own words, not something it carries.
    if (text && !attached && !(filename && *filename)) return;

    OriginStep step;
    step.kind = OriginKind::part;
    step.name = Utf8(filename);
    step.section = section;
    // The media type as "type/subtype"; GMime allocates it and TakeUtf8 frees it.
    if (type) step.contentType = TakeUtf8(g_mime_content_type_get_mime_type(type));

    std::string bytes;
    // A part with no content still goes on, as an empty leaf.
    if (GMimeDataWrapper* content = g_mime_part_get_content(part)) {
      // Only the transfer encoding undone: no charset or line-end conversion.
      const GObjectPtr<GMimeStream> decoded(g_mime_stream_mem_new());
      // Writing the wrapper to the stream undoes the transfer encoding; on failure this part alone
      // is refused as malformed, named by its step.
      if (g_mime_data_wrapper_write_to_stream(content, decoded.get()) < 0) {
        m_contents.Refuse(origin.With(std::move(step)), IntakeCause::malformedMessage, 0,
                          "its content could not be decoded");
        return;
      }
      GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(decoded.get()));
      // The decoded bytes are copied out of the memory stream's array before decoded is released
      // at the end of the block.
      bytes.assign(reinterpret_cast<const char*>(array->data), array->len);
    }
    m_contents.Leaf(std::move(bytes), origin.With(std::move(step)), depth, false);
  }

  IntakeContents& m_contents;
  const IntakeLimits& m_limits;
};

}  // namespace

bool MailInputAvailable() { return true; }

void OpenMessage(std::string_view bytes, const IntakeOrigin& origin, std::uint64_t number, int depth,
                 IntakeContents& contents) {
  // GMime is initialised before the first parser call.
  InitialiseGMime();
  ParserWarnings warnings;
  const std::unique_ptr<GMimeParserOptions, decltype(&g_mime_parser_options_free)> options(
      g_mime_parser_options_new(), &g_mime_parser_options_free);
  // Encoded words where the standard has none (inside quoted file names) are how
  // most mailers write names beyond ASCII.
  g_mime_parser_options_set_rfc2047_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
  g_mime_parser_options_set_parameter_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
  // warnings lives on the stack for the whole parse; the callback fills it while the message is
  // constructed, and it is read only after.
  g_mime_parser_options_set_warning_callback(options.get(), &NoteWarning, &warnings);

  // Declared before the parser and the message, so it is destroyed after both of them.
  const GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  const GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
  // The parts refer to the stream's bytes instead of copying them.
  g_mime_parser_set_persist_stream(parser.get(), TRUE);
  // Null where the parser took no message from the bytes.
  const GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options.get()));

  // The step carries the mailbox number even when parsing fails, so the refusal still names the
  // message.
  OriginStep step;
  step.kind = OriginKind::message;
  step.number = number;
  if (!message) {
    contents.Refuse(origin.With(std::move(step)), IntakeCause::malformedMessage);
    return;
  }
  step = MessageStep(message.get(), number);
  // Nesting overflow is checked before truncation; either one refuses the whole message, and none
  // of its parts are read.
  if (warnings.nestingOverflow) {
    contents.Refuse(origin.With(std::move(step)),
                    IntakeCause::nestedTooDeep, static_cast<std::uint64_t>(contents.Limits().depth));
    return;
  }
  if (warnings.truncated) {
    contents.Refuse(origin.With(std::move(step)), IntakeCause::unterminated);
    return;
  }
  // The walk starts with an empty section at the caller's depth, with the message's step already
  // on the origin.
  MessageWalk(contents).Message(message.get(), origin.With(std::move(step)), "", depth);
}
