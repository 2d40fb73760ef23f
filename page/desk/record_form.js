// A request's record as the history stores it: its stored form (MachineTag::Serialize
// through a storing archive, not enciphered: the byte 00, the tag word, then each flag
// and text of kRecordItems in stored order, the system description lines last), made
// from and read back into the record's JSON (`talvenor-read --json`'s members).
// Little-endian integers; a text as FF FE FF, its length in UTF-16 units (one byte
// below FF, else FF and a 16-bit length below FFFE, else FF FF and 32 bits), its units.

function writeUint(out, value, width) {
  for (let i = 0; i < width; i++) out.push((value >>> (8 * i)) & 0xff);
}

function writeText(out, text) {
  out.push(0xff, 0xfe, 0xff);
  const units = text.length;
  if (units < 0xff) {
    out.push(units);
  } else {
    out.push(0xff);
    if (units < 0xfffe) writeUint(out, units, 2);
    else { writeUint(out, 0xffff, 2); writeUint(out, units, 4); }
  }
  for (let i = 0; i < units; i++) writeUint(out, text.charCodeAt(i), 2);
}

function writeCount(out, count) {
  if (count < 0xffff) writeUint(out, count, 2);
  else { writeUint(out, 0xffff, 2); writeUint(out, count, 4); }
}

function part(record, name) {
  return record[name] || { flag: 0, text: '' };
}

/// The stored form of record (a Uint8Array).
export function recordBytes(record) {
  const out = [0];
  const info = record.system_info || { flag: 0, processor: '', lines: [] };
  writeUint(out, record.tag_word | 0, 4);
  writeUint(out, part(record, 'cpu_serial').flag | 0, 4);
  writeText(out, part(record, 'cpu_serial').text || '');
  writeUint(out, info.flag | 0, 4);
  writeText(out, info.processor || '');
  writeUint(out, part(record, 'mac_address').flag | 0, 4);
  writeText(out, part(record, 'mac_address').text || '');
  writeUint(out, part(record, 'volume_serial').flag | 0, 4);
  writeText(out, part(record, 'volume_serial').text || '');
  writeText(out, record.name || '');
  writeText(out, record.company || '');
  const lines = info.lines || [];
  writeCount(out, lines.length);
  for (const line of lines) writeText(out, line);
  return new Uint8Array(out);
}

class Reader {
  constructor(bytes) { this.bytes = bytes; this.at = 0; }
  uint(width) {
    if (this.at + width > this.bytes.length) throw new Error('short');
    let value = 0;
    for (let i = 0; i < width; i++) value += this.bytes[this.at + i] * 2 ** (8 * i);
    this.at += width;
    return value;
  }
  int32() { return this.uint(4) | 0; }
  text() {
    if (this.uint(1) !== 0xff || this.uint(2) !== 0xfffe) throw new Error('not a text of units');
    let units = this.uint(1);
    if (units === 0xff) {
      units = this.uint(2);
      if (units === 0xffff) units = this.uint(4);
    }
    if (this.at + 2 * units > this.bytes.length) throw new Error('short');
    let text = '';
    for (let i = 0; i < units; i++) text += String.fromCharCode(this.uint(2));
    return text;
  }
  count() {
    const count = this.uint(2);
    return count === 0xffff ? this.uint(4) : count;
  }
}

/// The record of a stored form, in the JSON's members; null when the bytes are no
/// whole record.
export function recordOfBytes(bytes) {
  try {
    const r = new Reader(bytes);
    r.uint(1);
    const record = { tag_word: r.int32() };
    record.cpu_serial = { flag: r.int32(), text: r.text() };
    const infoFlag = r.int32();
    const processor = r.text();
    record.mac_address = { flag: r.int32(), text: r.text() };
    record.volume_serial = { flag: r.int32(), text: r.text() };
    record.name = r.text();
    record.company = r.text();
    const lines = [];
    for (let i = r.count(); i > 0; i--) lines.push(r.text());
    record.system_info = { flag: infoFlag, processor, lines };
    if (r.at !== bytes.length) return null;
    return record;
  } catch (e) {
    return null;
  }
}
