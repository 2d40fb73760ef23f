// The rows of the desk, in the shape `talvenor-read --json --group` writes them, and
// what the command line makes of them (reader/request_rows.cpp, reader/rows_csv.cpp):
// the cells of each column, the filter, the order, the CSV.

/// The columns, in the order the table and the CSV show them, by their keys.
export const COLUMNS = ['group', 'changed', 'origin', 'name', 'company', 'cpu_serial', 'adapter', 'volume_serial', 'os',
  'memory', 'doubtful', 'notes'];

/// The headings the page shows for the keys.
export const HEADINGS = {
  group: 'Machine', changed: 'Changed in group', origin: 'Origin', name: 'Name', company: 'Company',
  cpu_serial: 'Processor serial', adapter: 'Adapter address', volume_serial: 'Volume serial', os: 'Operating system',
  memory: 'Memory', doubtful: 'Doubtful', notes: 'Notes',
};

function item(part) {
  return part && part.flag ? part.text : '';
}

function line(row, index) {
  const info = row.system_info;
  if (!info || !info.flag || !info.lines || info.lines.length <= index) return '';
  return info.lines[index];
}

// The memory line's total, the part before " Total Physical Memory".
function memoryTotal(text) {
  const at = text.indexOf(' Total Physical Memory');
  return at < 0 ? text : text.slice(0, at);
}

/// The origin as one text: the path as given, or the path inside a mail or archive.
export function originText(row) {
  const origin = row.origin;
  if (origin === undefined || origin === null) return row.file || '';
  if (typeof origin === 'string') return origin;
  return origin.path || origin.file || '';
}

/// The text of one cell, unescaped: an item the record does not carry is empty; the
/// memory cell is the memory line's total; lists are joined by ", ".
export function cellText(row, key) {
  switch (key) {
    case 'group': return String(row.group);
    case 'changed': return (row.group_changed || []).join(', ');
    case 'origin': return originText(row);
    case 'name': return row.name || '';
    case 'company': return row.company || '';
    case 'cpu_serial': return item(row.cpu_serial);
    case 'adapter': return item(row.mac_address);
    case 'volume_serial': return item(row.volume_serial);
    case 'os': return line(row, 1);
    case 'memory': return memoryTotal(line(row, 0));
    case 'doubtful': return (row.doubtful || []).map((d) => d.item).join(', ');
    case 'notes': return (row.notes || []).map((n) => (typeof n === 'string' ? n : n.text || '')).join(', ');
    default: throw new Error('no column ' + key);
  }
}

// Simple case folding of the letters whose capitals stand in fixed places beside their
// small letters, as the command line's filter folds; other units stay as they are.
function folded(text) {
  let out = '';
  for (let i = 0; i < text.length; i++) {
    let u = text.charCodeAt(i);
    if (u >= 0x41 && u <= 0x5a) u += 0x20;
    else if ((u >= 0xc0 && u <= 0xde && u !== 0xd7) || (u >= 0x391 && u <= 0x3ab && u !== 0x3a2) ||
      (u >= 0x410 && u <= 0x42f)) u += 0x20;
    else if (u >= 0x400 && u <= 0x40f) u += 0x50;
    else if (u >= 0x100 && u <= 0x17f && u !== 0x130 && u !== 0x131 && u !== 0x138 && u !== 0x149 && u !== 0x178 &&
      u !== 0x17f) {
      const oddPairs = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17e);
      if (oddPairs ? u % 2 === 1 : u % 2 === 0) u += 1;
    }
    out += String.fromCharCode(u);
  }
  return out;
}

/// The rows of which some cell holds text, ignoring case, in their order; an empty
/// text keeps all.
export function filterRows(rows, text) {
  if (!text) return rows.slice();
  const wanted = folded(text);
  return rows.filter((row) => COLUMNS.some((key) => folded(cellText(row, key)).includes(wanted)));
}

// The number a memory total starts with ("4.29 gigabytes": 4.29e9), for ordering; -1
// for none.
function memoryBytes(total) {
  const m = /^(\d*)(?:\.(\d*))?/.exec(total);
  const digits = (m[1] || '') + (m[2] || '');
  if (!digits.length) return -1;
  const value = Number((m[1] || '0') + '.' + (m[2] || '0'));
  const unit = total.slice(m[0].length);
  const scale = [[' kilobytes', 1e3], [' megabytes', 1e6], [' gigabytes', 1e9], [' terabytes', 1e12]]
    .find(([name]) => unit.startsWith(name));
  return scale ? value * scale[1] : value;
}

// Code point order: UTF-16 units order a surrogate pair below U+E000..U+FFFF.
function codePointKey(u) {
  return u >= 0xd800 && u <= 0xdfff ? u + 0x2000 : u >= 0xe000 ? u - 0x800 : u;
}

function codePointCompare(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    const d = codePointKey(a.charCodeAt(i)) - codePointKey(b.charCodeAt(i));
    if (d) return d;
  }
  return a.length - b.length;
}

/// The rows ordered by the column of key, stably: group and memory by their numbers,
/// the others by their texts' code points; descending reverses the order of the keys
/// (rows of equal keys keep theirs).
export function sortRows(rows, key, descending = false) {
  const keyed = rows.map((row, i) => {
    const text = cellText(row, key);
    return { row, i, value: key === 'group' ? row.group : key === 'memory' ? memoryBytes(text) : text };
  });
  const numeric = key === 'group' || key === 'memory';
  keyed.sort((a, b) => {
    const d = numeric ? a.value - b.value : codePointCompare(a.value, b.value);
    return (descending ? -d : d) || a.i - b.i;
  });
  return keyed.map((k) => k.row);
}

const HEX = '0123456789abcdef';

function escapeUnit(u) {
  return '\\u' + HEX[(u >> 12) & 15] + HEX[(u >> 8) & 15] + HEX[(u >> 4) & 15] + HEX[u & 15];
}

/// A cell of a table or a spreadsheet, as the command line escapes one (JsonEscape::cell):
/// controls, the bidirectional controls, the line and paragraph separators and lone
/// surrogates as \uXXXX, a backslash doubled, so that no cell splits a line, shows in
/// another order or reads like an escape.
export function escapeCell(text) {
  let out = '';
  for (let i = 0; i < text.length; i++) {
    const u = text.charCodeAt(i);
    if (u >= 0xd800 && u <= 0xdbff && i + 1 < text.length) {
      const low = text.charCodeAt(i + 1);
      if (low >= 0xdc00 && low <= 0xdfff) {
        out += text[i] + text[i + 1];
        i++;
        continue;
      }
    }
    if (u === 0x5c) {
      out += '\\\\';
      continue;
    }
    const control = u < 0x20 || u === 0x7f || (u >= 0x80 && u <= 0x9f) || (u >= 0x202a && u <= 0x202e) ||
      (u >= 0x2066 && u <= 0x2069) || u === 0x2028 || u === 0x2029 || (u >= 0xd800 && u <= 0xdfff);
    out += control ? escapeUnit(u) : text[i];
  }
  return out;
}

// A cell that a spreadsheet would take for a formula or a command starts with one of
// these (OWASP, "CSV Injection"); a leading ' makes it text.
function startsLikeFormula(text) {
  return text.length > 0 && '=+-@\t\r'.includes(text[0]);
}

function csvField(text) {
  const field = (startsLikeFormula(text) ? "'" : '') + escapeCell(text);
  if (!/[,"]/.test(field)) return field;
  return '"' + field.replace(/"/g, '""') + '"';
}

/// The rows as CSV (RFC 4180), as `talvenor-read --csv` writes them: a heading of the
/// keys, then a record per row, CR LF after each.
export function rowsCsv(rows) {
  let out = COLUMNS.join(',') + '\r\n';
  for (const row of rows) out += COLUMNS.map((key) => csvField(cellText(row, key))).join(',') + '\r\n';
  return out;
}

/// The rows as JSON lines, one object per row, as they were given.
export function rowsJson(rows) {
  return rows.map((row) => JSON.stringify(row) + '\n').join('');
}
