'use strict';
// The mails, mailboxes and archives both the intake library and the page's intake read
// in the desk's test: several mailers' layouts, forwards, encoded names, and each bound.
// The requests are the intake tests' stand-ins (tests/intake/intake_fixtures.h).
const fs = require('fs');
const path = require('path');

function bytes(hexText) {
  return Buffer.from(hexText.replace(/\s+/g, ''), 'hex');
}
const REQUEST1 = bytes(`9e5456005251 0d0a 00ff0d0a 3d46726f6d20 8081 2009 c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf
  e0e1e2e3e4e5`);
const REQUEST2 = bytes(`9e5456005251 0d0a 7365636f6e64 000102 0a0a 2d2d6e6f742d612d626f756e64617279 0d0a
  f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff`);

function base64(b, eol = '\n') {
  return b.toString('base64').replace(/.{1,60}/g, (line) => line + eol);
}

// Quoted-printable as mailers write it: every byte outside printable ASCII, and '=',
// as =XX; lines broken softly before 76 characters.
function quotedPrintable(b, eol = '\n') {
  let out = '';
  let line = '';
  for (const byte of b) {
    const piece = byte >= 33 && byte <= 126 && byte !== 61 ? String.fromCharCode(byte)
      : '=' + byte.toString(16).toUpperCase().padStart(2, '0');
    if (line.length + piece.length > 75) {
      out += line + '=' + eol;
      line = '';
    }
    line += piece;
  }
  return out + line + eol;
}

function crlf(text) {
  return text.replace(/\r?\n/g, '\r\n');
}

function thunderbird() {
  return `From: =?UTF-8?B?SsO2cmcgTcO8bGxlcg==?= <joerg@example.de>
Date: Tue, 5 Mar 2024 09:12:44 +0100
Subject: =?UTF-8?B?QW5mcmFnZSBmw7xyIExpemVueg==?=
Message-ID: <3f1a@mail.example.org>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="------------8u4N"

This is a multi-part message in MIME format.
--------------8u4N
Content-Type: text/plain; charset=UTF-8; format=flowed
Content-Transfer-Encoding: 8bit

Hallo, anbei die Anfrage.

--------------8u4N
Content-Type: application/octet-stream; name="ZEMRequest.qrx"
Content-Disposition: attachment; filename="ZEMRequest.qrx"
Content-Transfer-Encoding: base64

${base64(REQUEST1)}
--------------8u4N--
`;
}

// Outlook: alternative text and HTML inside mixed, CR LF, the name an RFC 2047 word
// inside the quotes, and a second request renamed .dat.
function outlook() {
  return crlf(`From: "Lee, Ann" <ann@example.com>
Subject: request
Date: Wed, 6 Mar 2024 16:02:11 +0000
Message-ID: <AM0PR01@outlook.example>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="_004_"

--_004_
Content-Type: multipart/alternative; boundary="_000_"

--_000_
Content-Type: text/plain; charset="us-ascii"

See attached.
--_000_
Content-Type: text/html; charset="us-ascii"

<p>See attached.</p>
--_000_--

--_004_
Content-Type: application/octet-stream; name="=?utf-8?B?WsOkaGxlcnN0YW5kIE3DpHJ6LnFyeA==?="
Content-Disposition: attachment; filename="=?utf-8?B?WsOkaGxlcnN0YW5kIE3DpHJ6LnFyeA==?="
Content-Transfer-Encoding: base64

${base64(REQUEST2)}
--_004_
Content-Type: application/octet-stream; name="licence.dat"
Content-Disposition: attachment; filename="licence.dat"
Content-Transfer-Encoding: base64

${base64(REQUEST1)}
--_004_
Content-Type: text/plain; charset="us-ascii"
Content-Disposition: attachment

notes attached as text, without a name
--_004_
Content-Type: text/plain; name="request.txt"
Content-Transfer-Encoding: base64

${base64(REQUEST2)}
--_004_
Content-Type: application/pdf; name="invoice.pdf"
Content-Disposition: attachment; filename="invoice.pdf"
Content-Transfer-Encoding: base64

${base64(Buffer.from('%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n', 'latin1'))}
--_004_--
`);
}

// Apple Mail: an RFC 2231 name in continuations, the request quoted-printable.
function appleMail() {
  return `From: Bea <bea@example.net>
Subject: Anfrage
Date: Thu, 7 Mar 2024 08:00:00 +0100
Message-Id: <B1C2@example.net>
Mime-Version: 1.0 (Mac OS X Mail 16.0)
Content-Type: multipart/mixed; boundary="Apple-Mail=_1"

--Apple-Mail=_1
Content-Transfer-Encoding: 7bit
Content-Type: text/plain; charset=us-ascii

Hi
--Apple-Mail=_1
Content-Disposition: attachment;
\tfilename*0*=utf-8''Pr%C3%BCfung%20Anfrage%20f%C3%BCr;
\tfilename*1*=%20Gro%C3%9Frechner.qrx
Content-Type: application/octet-stream;
\tx-unix-mode=0644
Content-Transfer-Encoding: quoted-printable

${quotedPrintable(REQUEST2)}
--Apple-Mail=_1--
`;
}

// A forward of a forward: message/rfc822 parts holding the customer's mail.
function forwarded() {
  const inner = `From: Customer <cust@example.org>
Date: Mon, 4 Mar 2024 10:00:00 +0100
Subject: my request
Message-ID: <inner@example.org>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="in"

--in
Content-Type: text/plain

please
--in
Content-Type: application/octet-stream
Content-Disposition: attachment; filename="ZEMRequest.qrx"
Content-Transfer-Encoding: base64

${base64(REQUEST2)}
--in--
`;
  const middle = `From: Sales <sales@example.com>
Date: Mon, 4 Mar 2024 11:00:00 +0100
Subject: Fwd: my request
Message-ID: <middle@example.com>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="mid"

--mid
Content-Type: text/plain

for you
--mid
Content-Type: message/rfc822
Content-Disposition: attachment; filename="my request.eml"

${inner}
--mid--
`;
  return `From: Support <support@example.com>
Date: Mon, 4 Mar 2024 12:00:00 +0100
Subject: Fwd: Fwd: my request
Message-ID: <outer@example.com>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="out"

--out
Content-Type: text/plain

see below
--out
Content-Type: message/rfc822

${middle}
--out--
`;
}

function mbox(messages) {
  return messages.map((m, i) => `From sender${i}@example.com Tue Mar  5 09:12:44 2024\n${m}\n`).join('');
}

// A body line "From " quoted as mboxrd and mboxo quote it.
function quotedBody() {
  return `From: Quoter <q@example.com>
Subject: quoting
Message-ID: <quote@example.com>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="q"

--q
Content-Type: text/plain

>From the desk, with love
>>From again
--q
Content-Type: application/octet-stream
Content-Disposition: attachment; filename="quoted.qrx"
Content-Transfer-Encoding: base64

${base64(REQUEST1)}
--q--
`;
}

function deep(levels) {
  let body = `Content-Type: application/octet-stream
Content-Disposition: attachment; filename="deep.qrx"
Content-Transfer-Encoding: base64

${base64(REQUEST1)}`;
  for (let i = levels; i > 0; i--) {
    body = `Content-Type: multipart/mixed; boundary="b${i}"\n\n--b${i}\n${body}\n--b${i}--\n`;
  }
  return `From: Deep <deep@example.com>\nSubject: deep\nMessage-ID: <deep@example.com>\nMIME-Version: 1.0\n${body}`;
}

function hugeHeader() {
  const words = 'x'.repeat(70);
  let header = 'X-Padding: start\n';
  while (header.length < 1100 * 1024) header += ' ' + words + '\n';
  return `From: Big <big@example.com>\nSubject: big\n${header}MIME-Version: 1.0
Content-Type: application/octet-stream; name="big.qrx"
Content-Transfer-Encoding: base64

${base64(REQUEST1)}`;
}

function unterminated() {
  return `From: Cut <cut@example.com>
Subject: cut short
Message-ID: <cut@example.com>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="cut"

--cut
Content-Type: application/octet-stream; name="cut.qrx"
Content-Transfer-Encoding: base64

${base64(REQUEST1)}
--cut
Content-Type: text/plain

and then the mail ends`;
}

/// Writes every fixture into dir; gives their names, in the order both sides read them.
function writeMailFixtures(dir, fflate) {
  fs.mkdirSync(dir, { recursive: true });
  const files = [];
  const put = (name, content) => {
    fs.writeFileSync(path.join(dir, name), content);
    files.push(name);
  };
  const when = { mtime: new Date(2024, 2, 5, 9, 12, 44) };
  put('request.qrx', REQUEST1);
  put('thunderbird.eml', thunderbird());
  put('outlook.eml', outlook());
  put('apple-mail.eml', appleMail());
  put('forwarded.eml', forwarded());
  put('inbox-mboxrd.mbox', mbox([thunderbird(), quotedBody(), appleMail()]));
  put('inbox-mboxo.mbox', mbox([quotedBody().replace('>>From again', '>From again'), outlook()]));
  const mails = fflate.zipSync({ 'mail one.eml': [Buffer.from(thunderbird()), when],
    'saved/two.eml': [Buffer.from(appleMail()), when] });
  put('requests.zip', fflate.zipSync({
    'ZEMRequest.qrx': [REQUEST1, when],
    'renamed/request.bin': [REQUEST2, when],
    'readme.txt': [Buffer.from('two requests and the mails\n'), when],
    'empty folder/': [new Uint8Array(0), when],
    'mails.zip': [mails, when],
    'forward.eml': [Buffer.from(forwarded()), when],
  }));
  // A message past the small bounds' 12288 bytes between two small ones.
  const big = thunderbird().replace('Hallo, anbei die Anfrage.', 'Hallo.\n' + 'Lorem ipsum dolor sit amet. '.repeat(600));
  put('big-message.mbox', mbox([appleMail(), big, quotedBody()]));
  put('deep.eml', deep(40));
  put('huge-header.eml', hugeHeader());
  put('unterminated.eml', unterminated());
  const bomb = fflate.zipSync({ 'ZEMRequest.qrx': [REQUEST1, when],
    'zeros.bin': [new Uint8Array(2 * 1024 * 1024 + 1), { level: 9, mtime: when.mtime }],
    'after.qrx': [REQUEST2, when] });
  put('bomb.zip', bomb);
  // Under the small bounds: a member past its share of a small archive, and archives
  // that unpack to more than the input may.
  put('tight.zip', fflate.zipSync({ 'padding.bin': [new Uint8Array(1500), { level: 9, mtime: when.mtime }],
    'tight.qrx': [REQUEST2, when] }));
  put('many-mails.zip', fflate.zipSync({ 'a.eml': [Buffer.from(outlook()), when], 'b.eml': [Buffer.from(forwarded()), when],
    'c.eml': [Buffer.from(outlook()), when], 'd.eml': [Buffer.from(appleMail()), when] }, { level: 0 }));
  put('encrypted.zip', encipheredFlag(fflate.zipSync({ 'secret.qrx': [REQUEST1, when], 'open.qrx': [REQUEST2, when] }),
    'secret.qrx'));
  put('damaged.zip', Buffer.concat([Buffer.from('PK\x03\x04'), Buffer.alloc(40, 0x11)]));
  put('not-mail.bin', Buffer.from('neither a request nor a mail\n'));
  return files;
}

// The zip with the member's "enciphered" flag set in its local and central headers, as
// an archiver that enciphers it writes them; its bytes stay as they are, unread.
function encipheredFlag(zip, name) {
  const out = Buffer.from(zip);
  for (let at = 0; at + 46 <= out.length; at++) {
    const sig = out.readUInt32LE(at);
    const nameAt = sig === 0x04034b50 ? at + 30 : sig === 0x02014b50 ? at + 46 : -1;
    if (nameAt < 0) continue;
    const length = out.readUInt16LE(sig === 0x04034b50 ? at + 26 : at + 28);
    if (out.subarray(nameAt, nameAt + length).toString() !== name) continue;
    const flagAt = sig === 0x04034b50 ? at + 6 : at + 8;
    out.writeUInt16LE(out.readUInt16LE(flagAt) | 1, flagAt);
  }
  return out;
}

module.exports = { writeMailFixtures, REQUEST1, REQUEST2 };
