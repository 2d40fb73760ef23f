// What kind of input bytes are, from their first bytes alone, as the intake library
// tells them (intake/sniff.cpp).

const FROM_ = [0x46, 0x72, 0x6f, 0x6d, 0x20]; // "From "

function startsWith(bytes, prefix) {
  if (bytes.length < prefix.length) return false;
  for (let i = 0; i < prefix.length; i++) if (bytes[i] !== prefix[i]) return false;
  return true;
}

/// A zip archive: a local file header's signature, or an empty archive's end record.
export function looksLikeZip(bytes) {
  return startsWith(bytes, [0x50, 0x4b, 0x03, 0x04]) || startsWith(bytes, [0x50, 0x4b, 0x05, 0x06]);
}

/// A mailbox: its first line is a "From " separator line.
export function looksLikeMailbox(bytes) {
  return startsWith(bytes, FROM_);
}

const MAILER_FIELDS = ['from', 'date', 'subject', 'message-id', 'mime-version', 'received', 'return-path', 'to',
  'content-type'];
// Enough of a header to tell a message; a request's bytes fail on the first line.
const SNIFFED_HEADER_BYTES = 64 * 1024;

/// A message: header fields ("Name: value", continuation lines indented) of which one,
/// before the header's end, is a field every mailer writes.
export function looksLikeMessage(bytes) {
  const end = Math.min(bytes.length, SNIFFED_HEADER_BYTES);
  let known = false;
  let first = true;
  let at = 0;
  while (at < end) {
    let lineEnd = at;
    while (lineEnd < end && bytes[lineEnd] !== 0x0a) lineEnd++;
    let last = lineEnd;
    if (last > at && bytes[last - 1] === 0x0d) last--;
    if (last === at) return known; // the header's end
    if (bytes[at] === 0x20 || bytes[at] === 0x09) {
      if (first) return false; // a continuation of nothing
    } else {
      let name = at;
      // RFC 5322's field name: printable ASCII but the colon.
      while (name < last && bytes[name] >= 33 && bytes[name] <= 126 && bytes[name] !== 0x3a) name++;
      // Some mailers write a space before the colon (obsolete syntax, RFC 5322 4.5).
      let colon = name;
      while (colon < last && (bytes[colon] === 0x20 || bytes[colon] === 0x09)) colon++;
      if (name === at || colon >= last || bytes[colon] !== 0x3a) return false;
      let field = '';
      for (let i = at; i < name; i++) field += String.fromCharCode(bytes[i]);
      known = known || MAILER_FIELDS.includes(field.toLowerCase());
    }
    first = false;
    if (lineEnd >= end) break;
    at = lineEnd + 1;
  }
  return known; // all header, or more header than sniffed
}

/// name ends with suffix, in ASCII letters of either case.
export function endsWithNoCase(name, suffix) {
  return name.length >= suffix.length && name.slice(name.length - suffix.length).toLowerCase() === suffix.toLowerCase();
}
