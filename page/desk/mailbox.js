// Splits a mailbox into its messages as its bytes arrive, holding one message at a
// time, as the intake library does (intake/mailbox_split.cpp): the mboxrd form, whose
// writer quotes a body line matching ">*From " with one more '>', and the older mboxo
// form, which quotes only "From " (its ">From " lines are read as mboxrd reads them).
// A message begins at a "From " line at the very start or after an empty line; the
// "From " line is not part of it, nor is the empty line before the next one.

// A line cut to the limit keeps enough to tell a "From " line and a quoted one.
const LINE_SLACK = 8;

function isEmptyLine(line) {
  return (line.length === 1 && line[0] === 0x0a) || (line.length === 2 && line[0] === 0x0d && line[1] === 0x0a);
}

function startsWithFrom(line, at = 0) {
  return line.length >= at + 5 && line[at] === 0x46 && line[at + 1] === 0x72 && line[at + 2] === 0x6f &&
    line[at + 3] === 0x6d && line[at + 4] === 0x20;
}

// mboxrd's quoting: ">From ", ">>From ", ... lose one '>'.
function isQuotedFrom(line) {
  let quotes = 0;
  while (quotes < line.length && line[quotes] === 0x3e) quotes++;
  return quotes !== 0 && quotes < line.length && startsWithFrom(line, quotes);
}

// Bytes gathered in pieces, joined once.
class Gathered {
  constructor() { this.pieces = []; this.size = 0; }
  add(piece) { if (piece.length) { this.pieces.push(piece.slice()); this.size += piece.length; } }
  clear() { this.pieces = []; this.size = 0; }
  bytes() {
    const out = new Uint8Array(this.size);
    let at = 0;
    for (const piece of this.pieces) { out.set(piece, at); at += piece.length; }
    return out;
  }
}

export class MailboxSplitter {
  /// Gives sink({number, bytes, tooLarge}) each message of at most limit bytes whole,
  /// and each larger one as tooLarge without its bytes.
  constructor(limit, sink) {
    this.limit = limit;
    this.sink = sink;
    this.line = new Gathered();
    this.lineSize = 0;
    this.message = new Gathered();
    this.number = 0;
    this.tooLarge = false;
    this.size = 0;
    this.inMessage = false;
    this.afterEmptyLine = true; // the start counts as one
  }

  /// The next bytes of the mailbox (a Uint8Array).
  feed(bytes) {
    let at = 0;
    while (at < bytes.length) {
      let end = bytes.indexOf(0x0a, at);
      const pieceEnd = end < 0 ? bytes.length : end + 1;
      const piece = bytes.subarray(at, pieceEnd);
      this.lineSize += piece.length;
      const room = this.limit + LINE_SLACK - this.line.size;
      if (room > 0) this.line.add(piece.subarray(0, Math.min(piece.length, room)));
      at = pieceEnd;
      if (end < 0) break;
      this.takeLine(this.line.bytes());
      this.line.clear();
      this.lineSize = 0;
    }
  }

  /// The mailbox's end: gives the last message.
  finish() {
    if (this.lineSize !== 0) this.takeLine(this.line.bytes());
    this.line.clear();
    this.lineSize = 0;
    this.endMessage();
  }

  takeLine(line) {
    if (this.afterEmptyLine && startsWithFrom(line)) {
      this.endMessage();
      this.inMessage = true;
      this.afterEmptyLine = false;
      return;
    }
    this.inMessage = true;
    this.afterEmptyLine = isEmptyLine(line);
    let size = this.lineSize;
    if (isQuotedFrom(line)) {
      line = line.subarray(1);
      --size;
    }
    this.size += size;
    if (this.size > this.limit) {
      this.tooLarge = true;
      this.message.clear();
    } else {
      this.message.add(line);
    }
  }

  endMessage() {
    if (!this.inMessage) return;
    let bytes = this.message.bytes();
    const n = bytes.length;
    // The empty line before the next "From " line separates; it is not the message's.
    if (isEmptyLine(bytes)) {
      bytes = bytes.subarray(0, 0);
    } else if (n >= 4 && bytes[n - 4] === 0x0d && bytes[n - 3] === 0x0a && bytes[n - 2] === 0x0d && bytes[n - 1] === 0x0a) {
      bytes = bytes.subarray(0, n - 2);
    } else if (n >= 2 && bytes[n - 2] === 0x0a && bytes[n - 1] === 0x0a) {
      bytes = bytes.subarray(0, n - 1);
    }
    ++this.number;
    this.sink({ number: this.number, bytes: this.tooLarge ? new Uint8Array(0) : bytes, tooLarge: this.tooLarge });
    this.message.clear();
    this.tooLarge = false;
    this.size = 0;
    this.inMessage = false;
  }
}
