// Takes one dropped or picked file and yields the candidate requests inside it with
// their origins, as the intake library does (intake/intake.h): a request file is
// itself; saved mail (a message, a mailbox in the mboxrd or mboxo form) gives each of
// its attachments and non-text parts, however deeply nested and forwarded; a zip
// archive gives its members, members that are mails or archives opened in turn.
// Whether bytes are a request the caller decides, through the test it hands in; the
// rest is reported as skipped, not as an error. Every bound refuses one thing, named
// with its cause, and nothing else.

import { looksLikeZip, looksLikeMailbox, looksLikeMessage, endsWithNoCase } from './sniff.js';
import { MailboxSplitter } from './mailbox.js';
import { openMessage } from './message.js';
import { openArchive } from './archive.js';
import { originStep, withStep, originPath, originMessage } from './origin.js';
import { DEFAULT_LIMITS, refusal, refusalText } from './refusal.js';

class Intake {
  constructor(test, limits) {
    this.test = test;
    this.limits = limits;
    this.items = [];
    this.unpacked = 0;
  }

  give(kind, chain, bytes) {
    this.items.push({ kind, chain, bytes });
  }

  refuse(chain, cause, limit = 0, detail = '') {
    this.items.push({ kind: 'refused', chain, refusal: refusal(cause, limit, detail) });
  }

  takeUnpacked(bytes) {
    this.unpacked += bytes;
    return this.unpacked <= this.limits.expandedBytes;
  }

  async leaf(bytes, chain, depth, fromArchive) {
    if (await this.test(bytes)) {
      this.give('request', chain, bytes);
      return;
    }
    const name = chain.length ? chain[chain.length - 1].name : '';
    const mayBeMail = fromArchive || endsWithNoCase(name, '.eml');
    const container = looksLikeZip(bytes) || (mayBeMail && (looksLikeMailbox(bytes) || looksLikeMessage(bytes)));
    if (!container) {
      this.give('skipped', chain, bytes);
      return;
    }
    if (depth >= this.limits.depth) {
      this.refuse(chain, 'nestedTooDeep', this.limits.depth);
      return;
    }
    await this.open(bytes, chain, depth);
  }

  /// Opens bytes as the container they look like: an archive, a mailbox or a message.
  async open(bytes, chain, depth) {
    if (looksLikeZip(bytes)) {
      await openArchive(bytes, chain, depth + 1, this);
    } else if (looksLikeMailbox(bytes)) {
      const messages = [];
      const split = new MailboxSplitter(this.limits.messageBytes, (m) => messages.push(m));
      split.feed(bytes);
      split.finish();
      for (const m of messages) await this.message(m, chain, depth + 1);
    } else {
      await openMessage(bytes, chain, 0, depth + 1, this);
    }
  }

  async message(m, chain, depth) {
    if (m.tooLarge) {
      this.refuse(withStep(chain, originStep('message', { number: m.number })), 'messageTooLarge',
        this.limits.messageBytes);
      return;
    }
    await openMessage(m.bytes, chain, m.number, depth, this);
  }

  // A whole input that is no mailbox: a request, an archive, a message or, failing
  // all, a request file that the caller will find wrong.
  async takeWhole(bytes) {
    if (await this.test(bytes)) {
      this.give('request', [], bytes);
      return;
    }
    if (!(looksLikeZip(bytes) || looksLikeMailbox(bytes) || looksLikeMessage(bytes))) {
      this.give('request', [], bytes);
      return;
    }
    await this.open(bytes, [], 0);
  }
}

async function bytesOf(blob, start, end) {
  return new Uint8Array(await blob.slice(start, end).arrayBuffer());
}

function result(intake, failure) {
  return { items: intake.items, failure };
}

const READ_BLOCK = 64 * 1024;

/// Reads one input and gives {items, failure}: items in the input's order, each
/// {kind: 'request'|'skipped'|'refused', chain, bytes (Uint8Array; request and
/// skipped), refusal ({cause, limit, detail}; refused)}; failure null, or the refusal
/// of the input as a whole (inputTooLarge, cannotRead), after which the items given
/// before it stay given.
///
/// input: a File or Blob with a name, or {name, bytes: Uint8Array}. The kind of input
/// comes from its content: a name *.qrx is a request file; a file beginning with
/// "From " a mailbox, read as a stream one message at a time, so that its memory is
/// bounded by its largest message; any other is read whole and is a request if
/// looksLikeRequest(bytes) (which may return a promise) says so, else a zip archive by
/// its signature, else a message by its header, else a request file.
export async function readIntake(input, looksLikeRequest, limits = {}) {
  const bounds = Object.assign({}, DEFAULT_LIMITS, limits);
  const intake = new Intake(looksLikeRequest, bounds);
  const blob = input instanceof Blob ? input : new Blob([input.bytes]);
  const name = input.name || '';
  try {
    if (endsWithNoCase(name, '.qrx')) {
      if (blob.size > bounds.requestBytes) return result(intake, refusal('inputTooLarge', bounds.requestBytes));
      intake.give('request', [], await bytesOf(blob, 0, blob.size));
      return result(intake, null);
    }
    const head = await bytesOf(blob, 0, 5);
    if (looksLikeMailbox(head)) {
      // One message in memory at a time, whatever the mailbox's size.
      const messages = [];
      const split = new MailboxSplitter(bounds.messageBytes, (m) => messages.push(m));
      for (let at = 0; at < blob.size; at += READ_BLOCK) {
        split.feed(await bytesOf(blob, at, Math.min(blob.size, at + READ_BLOCK)));
        while (messages.length) await intake.message(messages.shift(), [], 1);
      }
      split.finish();
      while (messages.length) await intake.message(messages.shift(), [], 1);
      return result(intake, null);
    }
    if (blob.size > bounds.messageBytes) return result(intake, refusal('inputTooLarge', bounds.messageBytes));
    await intake.takeWhole(await bytesOf(blob, 0, blob.size));
    return result(intake, null);
  } catch (error) {
    if (error && error.name === 'NotReadableError') return result(intake, refusal('cannotRead', 0, error.message));
    throw error;
  }
}

/// What the table shows of an origin: the innermost mail's fields and the path inside
/// the input ({from, date, subject, message_id, path}); empty texts for a request file.
export function originFields(chain) {
  const message = originMessage(chain) || originStep('message');
  return { from: message.from, date: message.date, subject: message.subject, message_id: message.messageId,
    path: originPath(chain) };
}

export { originPath, refusalText, DEFAULT_LIMITS };
