// One message's parts, parsed by postal-mime and walked as the intake library walks
// GMime's tree (intake/linux/message_linux.cpp): every leaf that is not the message's
// own text, numbered as IMAP numbers sections, forwarded messages opened in turn.

import PostalMime, { addressParser, decodeWords } from 'postal-mime';
import { originStep, withStep } from './origin.js';

// RFC 5322's specials: a display name holding one is written quoted.
const SPECIALS = /[()<>@,;:\\".[\]]/;

function displayName(name) {
  if (!SPECIALS.test(name)) return name;
  return '"' + name.replace(/(["\\])/g, '\\$1') + '"';
}

function addressText(address) {
  if (address.group) {
    return displayName(address.name || '') + ': ' + address.group.map(addressText).join(', ') + ';';
  }
  if (!address.name) return address.address || '';
  return displayName(address.name) + ' <' + (address.address || '') + '>';
}

function firstHeader(node, key) {
  const found = node.headers.find((h) => h.key === key);
  return found ? found.value : '';
}

// The header's bytes: every field's name and value together.
function headerBytes(node) {
  let bytes = 0;
  for (const line of node.rawHeaderLines || []) bytes += line.line.length;
  return bytes;
}

function messageStep(email, root, number) {
  const step = originStep('message', { number });
  const from = firstHeader(root, 'from');
  if (from) {
    const list = addressParser(from);
    if (list && list.length) step.from = list.map(addressText).join(', ');
  }
  step.date = firstHeader(root, 'date').trim();
  step.subject = email.subject || '';
  step.messageId = (email.messageId || '').trim().replace(/^<(.*)>$/, '$1');
  return step;
}

function section(outer, index) {
  return outer === '' ? String(index) : outer + '.' + index;
}

function paramsOf(params) {
  return params || {};
}

// A multipart whose closing boundary the message does not hold.
function unterminated(node, text) {
  if (node.contentType.multipart) {
    const boundary = paramsOf(node.contentType.parsed.params).boundary;
    if (boundary && !text.includes('--' + boundary + '--')) return true;
  }
  return node.childNodes.some((child) => unterminated(child, text));
}

function nestingOverflow(error) {
  return error && error.code === 'EMAXNESTINGDEPTH';
}

// The parser's own words where it refused a message, such as too many parts.
function parserWords(error) {
  return error && error.code && error.code !== 'EMAXNESTINGDEPTH' ? error.message : '';
}

async function parse(bytes) {
  const parser = new PostalMime({
    // Forwarded messages are walked here, each with its own origin.
    forceRfc822Attachments: true,
    attachmentEncoding: 'arraybuffer',
    // The intake's bounds are its own, counted per header and per level below; the
    // parser's count of parts stays, as it bounds the parser's memory.
    maxHeadersSize: Number.MAX_SAFE_INTEGER,
    maxNestingDepth: 100000,
  });
  const email = await parser.parse(bytes);
  return { email, root: parser.root };
}

class MessageWalk {
  constructor(contents) {
    this.contents = contents;
    this.limits = contents.limits;
  }

  // A message at depth, the containers around it; its own parts lie one deeper.
  async message(root, origin, sectionText, depth) {
    if (headerBytes(root) > this.limits.headerBytes) {
      this.contents.refuse(origin, 'headerTooLarge', this.limits.headerBytes);
      return;
    }
    // A message's single part is its section 1, as is a multipart's first part.
    await this.object(root, origin, root.contentType.multipart ? sectionText : section(sectionText, 1), depth);
  }

  async object(node, origin, sectionText, depth) {
    if (depth > this.limits.depth) {
      this.contents.refuse(origin, 'nestedTooDeep', this.limits.depth);
      return;
    }
    if (headerBytes(node) > this.limits.headerBytes) {
      this.contents.refuse(withStep(origin, originStep('part', { section: sectionText === '' ? '1' : sectionText })),
        'headerTooLarge', this.limits.headerBytes);
      return;
    }
    if (node.contentType.multipart) {
      for (let i = 0; i < node.childNodes.length; i++) {
        await this.object(node.childNodes[i], origin, section(sectionText, i + 1), depth + 1);
      }
    } else if (node.contentType.parsed.value === 'message/rfc822') {
      const content = new Uint8Array(node.content || new ArrayBuffer(0));
      let inner;
      try {
        inner = await parse(content);
      } catch (error) {
        this.contents.refuse(origin, nestingOverflow(error) ? 'nestedTooDeep' : 'malformedMessage',
          nestingOverflow(error) ? this.limits.depth : 0, parserWords(error));
        return;
      }
      const step = messageStep(inner.email, inner.root, 0);
      const filename = paramsOf(node.contentDisposition.parsed.params).filename;
      step.name = filename ? decodeWords(filename.replace(/[\r\n]+/g, ' ')) : '';
      await this.message(inner.root, withStep(origin, step), sectionText, depth + 1);
    } else {
      await this.part(node, origin, sectionText, depth);
    }
  }

  async part(node, origin, sectionText, depth) {
    const type = node.contentType.parsed.value || 'text/plain';
    const disposition = (node.contentDisposition.parsed.value || '').toLowerCase();
    const params = paramsOf(node.contentDisposition.parsed.params);
    const raw = params.filename || paramsOf(node.contentType.parsed.params).name || '';
    const filename = raw ? decodeWords(raw.replace(/[\r\n]+/g, ' ')) : '';
    const text = type.toLowerCase().startsWith('text/');
    // The message's own words, not something it carries.
    if (text && disposition !== 'attachment' && filename === '') return;
    const step = originStep('part', { name: filename, section: sectionText, contentType: type.toLowerCase() });
    const bytes = new Uint8Array(node.content || new ArrayBuffer(0));
    await this.contents.leaf(bytes, withStep(origin, step), depth, false);
  }
}

/// Parses one message's bytes and gives contents each of its leaves with origin
/// extended by the message and the part, or the refusal of the message or the part.
/// depth: the containers around the message.
export async function openMessage(bytes, origin, number, depth, contents) {
  let parsed;
  try {
    parsed = await parse(bytes);
  } catch (error) {
    const overflow = nestingOverflow(error);
    contents.refuse(withStep(origin, originStep('message', { number })), overflow ? 'nestedTooDeep' : 'malformedMessage',
      overflow ? contents.limits.depth : 0, parserWords(error));
    return;
  }
  const step = messageStep(parsed.email, parsed.root, number);
  const text = new TextDecoder('latin1').decode(bytes);
  if (unterminated(parsed.root, text)) {
    contents.refuse(withStep(origin, step), 'unterminated');
    return;
  }
  await new MessageWalk(contents).message(parsed.root, withStep(origin, step), '', depth);
}
