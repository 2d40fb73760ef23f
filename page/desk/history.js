// The history kept in this browser (IndexedDB), off until the maker turns it on: every
// request read is recorded once (the same bytes again add only a sighting), then
// checked against every earlier one that shares an anchor with it by the compare's
// rule, as the history library does (history/history.cpp). Its CSV is the library's
// (history/history_csv.h), so that a page's and a command line's history can be
// joined: exported here, imported there, and back.

import { recordBytes, recordOfBytes } from './record_form.js';
import { sameMachine } from './compare.js';

const DATABASE = 'talvenor-history';
const SETTING = 'talvenor-history-on';

const ORIGIN_COLUMNS = ['read at', 'file', 'attachment', 'mail from', 'mail date', 'mail subject', 'message id'];
const ITEM_COLUMNS = ['tag word', 'processor serial flag', 'processor serial text', 'system description flag',
  'processor description', 'adapter address flag', 'adapter address text', 'volume serial flag',
  'volume serial text', 'user name', 'company', 'system description lines'];
const HEADER = ORIGIN_COLUMNS.concat(ITEM_COLUMNS, ['request', 'record']);
const ORIGIN_FIELDS = ['file', 'attachment', 'mailFrom', 'mailDate', 'mailSubject', 'messageId'];

/// Why a call failed: {kind ('badInput', 'collision', 'failed', ...), message}, thrown.
export class HistoryError extends Error {
  constructor(kind, message) {
    super(message);
    this.kind = kind;
  }
}

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(new HistoryError('failed', String(r.error && r.error.message)));
  });
}

function done(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onabort = transaction.onerror = () =>
      reject(transaction.error instanceof HistoryError ? transaction.error
        : new HistoryError('failed', String(transaction.error && transaction.error.message)));
  });
}

export function hex(bytes) {
  let out = '';
  for (const b of bytes) out += (b < 16 ? '0' : '') + b.toString(16);
  return out;
}

function fromHex(text) {
  if (text.length % 2 || /[^0-9a-fA-F]/.test(text)) return null;
  const bytes = new Uint8Array(text.length / 2);
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(text.substr(2 * i, 2), 16);
  return bytes;
}

async function sha256(bytes) {
  return hex(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
}

/// The history's case-insensitive form of a text (FoldCase in history.cpp).
export function foldCase(text) {
  let out = '';
  for (let i = 0; i < text.length; i++) {
    let u = text.charCodeAt(i);
    if ((u >= 0x41 && u <= 0x5a) || (u >= 0xc0 && u <= 0xde && u !== 0xd7)) u += 0x20;
    else if (u >= 0x100 && u <= 0x137 && u % 2 === 0 && u !== 0x130) u += 1;
    else if (u >= 0x139 && u <= 0x148 && u % 2 === 1) u += 1;
    else if (u >= 0x14a && u <= 0x177 && u % 2 === 0) u += 1;
    else if (u === 0x178) u = 0xff;
    else if (u >= 0x179 && u <= 0x17e && u % 2 === 1) u += 1;
    else if (u >= 0x391 && u <= 0x3ab && u !== 0x3a2) u += 0x20;
    else if (u >= 0x410 && u <= 0x42f) u += 0x20;
    else if (u >= 0x400 && u <= 0x40f) u += 0x50;
    out += String.fromCharCode(u);
  }
  return out;
}

// Text as valid Unicode without zero units: a lone surrogate and a zero become U+FFFD,
// as CleanUtf8 makes them.
function clean(text) {
  return String(text || '').replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]|\0/g,
    '\ufffd');
}

// The anchors by which the requests of one machine are found: absent where the record
// leaves the item out.
function anchors(record) {
  const info = record.system_info || {};
  const a = {};
  if (record.cpu_serial && record.cpu_serial.flag) a.cpu_serial = record.cpu_serial.text;
  if (info.flag) a.processor = info.processor;
  if (record.mac_address && record.mac_address.flag) a.mac_address = record.mac_address.text;
  if (record.volume_serial && record.volume_serial.flag) a.volume_serial = record.volume_serial.text;
  return a;
}

/// Microseconds since 1970 as "2009-04-04T10:20:30.000001Z", and back (null when text
/// is not of that form).
export function isoTime(microseconds) {
  const ms = Math.floor(microseconds / 1000);
  const us = microseconds - ms * 1000;
  return new Date(ms).toISOString().replace(/\.(\d{3})Z$/, (_, m) => '.' + m + String(us).padStart(3, '0') + 'Z');
}

function parseIsoTime(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d{6})Z$/.exec(text);
  if (!m) return null;
  const [y, mo, d, h, mi, s, us] = m.slice(1).map(Number);
  const ms = Date.UTC(y, mo - 1, d, h, mi, s);
  const date = new Date(ms);
  if (date.getUTCFullYear() !== y || date.getUTCMonth() !== mo - 1 || date.getUTCDate() !== d || h > 23 || mi > 59 ||
    s > 59) return null;
  return ms * 1000 + us;
}

/// One cell as the history's CSV writes it: neutralised, then quoted where RFC 4180 asks.
export function csvCell(text) {
  let cell = text;
  if (cell.length && '=+-@\t\r\''.includes(cell[0])) cell = "'" + cell;
  if (!/[,"\r\n]/.test(cell)) return cell;
  return '"' + cell.replace(/"/g, '""') + '"';
}

function unneutralised(cell) {
  return cell.startsWith("'") ? cell.slice(1) : cell;
}

/// The rows of an RFC 4180 text; throws badInput naming the line where it fails.
export function parseCsv(csv) {
  const rows = [];
  let line = 1;
  let i = 0;
  const fail = (at) => { throw new HistoryError('badInput', 'the CSV is malformed at line ' + at); };
  while (i < csv.length) {
    const row = [];
    rows.push(row);
    for (;;) {
      let cell = '';
      if (csv[i] === '"') {
        const opened = line;
        for (++i; ; ++i) {
          if (i >= csv.length) fail(opened);
          if (csv[i] === '"') {
            if (csv[i + 1] === '"') { cell += '"'; ++i; continue; }
            ++i;
            break;
          }
          if (csv[i] === '\n') ++line;
          cell += csv[i];
        }
      } else {
        while (i < csv.length && csv[i] !== ',' && csv[i] !== '\r' && csv[i] !== '\n') {
          if (csv[i] === '"') fail(line);
          cell += csv[i++];
        }
      }
      row.push(cell);
      if (csv[i] === ',') { ++i; continue; }
      if (csv[i] === '\r') ++i;
      if (csv[i] === '\n') { ++i; ++line; break; }
      if (i >= csv.length) break;
      fail(line);
    }
  }
  return rows;
}

function itemCells(record) {
  const info = record.system_info || { flag: 0, processor: '', lines: [] };
  return [String(record.tag_word | 0), String(record.cpu_serial.flag | 0), clean(record.cpu_serial.text),
    String(info.flag | 0), clean(info.processor), String(record.mac_address.flag | 0), clean(record.mac_address.text),
    String(record.volume_serial.flag | 0), clean(record.volume_serial.text), clean(record.name),
    clean(record.company), (info.lines || []).map(clean).join('\n')];
}

/// A request as the history holds it: {id, firstRead, bytes (hex), record}.
function stored(row) {
  return { id: row.id, firstRead: row.firstRead, bytes: row.bytes, record: recordOfBytes(fromHex(row.record)) };
}

// The record's items in stored order by the history's names, as its CSV's columns.
function storedItems(record) {
  const info = record.system_info || { flag: 0, processor: '', lines: [] };
  const part = (p) => p || { flag: 0, text: '' };
  return [record.tag_word | 0, part(record.cpu_serial).flag | 0, part(record.cpu_serial).text, info.flag | 0,
    info.processor, part(record.mac_address).flag | 0, part(record.mac_address).text,
    part(record.volume_serial).flag | 0, part(record.volume_serial).text, record.name, record.company,
    JSON.stringify(info.lines || [])];
}

/// The names of the items whose stored value differs between the two records, in
/// stored order (ChangedRecordItems in history.cpp).
export function changedRecordItems(older, newer) {
  const a = storedItems(older);
  const b = storedItems(newer);
  return ITEM_COLUMNS.filter((_, i) => a[i] !== b[i]);
}

/// What the history says of a recorded request: {text ("new machine", or "same machine
/// as N earlier requests"), earlier: [{date (ISO 8601), name, company}], changed (the
/// items that changed since the latest earlier request)}.
export function historyVerdict(record, earlier) {
  if (!earlier.length) return { text: 'new machine', earlier: [], changed: [] };
  const n = earlier.length;
  return {
    text: 'same machine as ' + n + (n === 1 ? ' earlier request' : ' earlier requests'),
    earlier: earlier.map((e) => ({ date: isoTime(e.firstRead), name: e.record.name, company: e.record.company })),
    changed: changedRecordItems(earlier[n - 1].record, record),
  };
}

export class BrowserHistory {
  constructor(db, options = {}) {
    this.db = db;
    this.clock = options.clock || (() => Date.now() * 1000);
  }

  // The requests sharing an anchor with record below the id before, oldest first, that
  // the rule takes for the same machine.
  async earlier(store, record, before) {
    return (await this.sharingRows(store, record)).filter((row) => row.id < before).map(stored)
      .filter((s) => sameMachine(s.record, record));
  }

  // The stored rows sharing an anchor with record, oldest first. A processor
  // description alone counts only where one of the two records has no serial.
  async sharingRows(store, record) {
    const a = anchors(record);
    const found = new Map();
    const lookup = async (index, value, keep = () => true) => {
      if (value === undefined) return;
      for (const row of await request(store.index(index).getAll(value))) if (keep(row)) found.set(row.id, row);
    };
    if (a.cpu_serial !== undefined) {
      await lookup('cpu_serial', a.cpu_serial);
      await lookup('processor', a.processor, (row) => row.cpu_serial === undefined);
    } else {
      await lookup('processor', a.processor);
    }
    await lookup('mac_address', a.mac_address);
    await lookup('volume_serial', a.volume_serial);
    return [...found.values()].sort((x, y) => x.id - y.id);
  }

  /// Records the requests of one input in one transaction, then finds for each its
  /// earlier requests of the same machine. entries: [{bytes (Uint8Array), record (the
  /// reader's JSON of it), origin: {file, attachment, mailFrom, mailDate, mailSubject,
  /// messageId}}]. Gives [{id, firstSeen, firstRead, earlier: [{id, firstRead, bytes,
  /// record}]}]; on a failure nothing of the batch is kept.
  async record(entries) {
    const hashes = [];
    for (const e of entries) hashes.push(await sha256(e.bytes));
    const t = this.db.transaction(['requests', 'sightings'], 'readwrite');
    const finished = done(t);
    const requests = t.objectStore('requests');
    const sightings = t.objectStore('sightings');
    const recorded = [];
    try {
      for (let i = 0; i < entries.length; i++) {
        const e = entries[i];
        const now = this.clock();
        const bytes = hex(e.bytes);
        const known = await request(requests.index('hash').get(hashes[i]));
        let id;
        let firstRead;
        let firstSeen = false;
        if (known) {
          if (known.bytes !== bytes) {
            throw new HistoryError('collision', 'two different requests have the same SHA-256 (request ' + known.id + ')');
          }
          ({ id, firstRead } = known);
        } else {
          firstSeen = true;
          firstRead = now;
          id = await request(requests.add(Object.assign({ hash: hashes[i], bytes, record: hex(recordBytes(e.record)),
            firstRead, name_fold: foldCase(e.record.name || ''), company_fold: foldCase(e.record.company || '') },
          anchors(e.record))));
        }
        const sighting = { requestId: id, readAt: now };
        for (const f of ORIGIN_FIELDS) sighting[f] = clean((e.origin || {})[f]);
        await request(sightings.add(sighting));
        recorded.push({ id, firstSeen, firstRead });
      }
      for (let i = 0; i < entries.length; i++) {
        recorded[i].earlier = await this.earlier(requests, entries[i].record, recorded[i].id);
      }
    } catch (error) {
      t.abort();
      await finished.catch(() => {});
      throw error;
    }
    await finished;
    return recorded;
  }

  /// The earlier requests of record's machine, as record would give them; nothing is
  /// written.
  async check(record) {
    const t = this.db.transaction(['requests'], 'readonly');
    return this.earlier(t.objectStore('requests'), record, Infinity);
  }

  /// The request id and every request linked to it by the rule through shared
  /// anchors, directly or through others; oldest first.
  async machineRequests(id) {
    const t = this.db.transaction(['requests'], 'readonly');
    const store = t.objectStore('requests');
    const first = await request(store.get(id));
    if (!first) return [];
    const seen = new Set([id]);
    const open = [stored(first)];
    const machine = [];
    while (open.length) {
      const r = open.shift();
      for (const other of await this.sharing(store, r.record)) {
        if (seen.has(other.id)) continue;
        const older = other.id < r.id;
        if (!(older ? sameMachine(other.record, r.record) : sameMachine(r.record, other.record))) continue;
        seen.add(other.id);
        open.push(other);
      }
      machine.push(r);
    }
    return machine.sort((x, y) => x.id - y.id);
  }

  // Every request sharing an anchor with record, whatever the rule says.
  async sharing(store, record) {
    return (await this.sharingRows(store, record)).map(stored);
  }

  /// The requests whose name or company equals text, ignoring case (foldCase).
  async customerRequests(text) {
    const t = this.db.transaction(['requests'], 'readonly');
    const store = t.objectStore('requests');
    const folded = foldCase(text);
    const found = new Map();
    for (const index of ['name_fold', 'company_fold']) {
      for (const row of await request(store.index(index).getAll(folded))) found.set(row.id, row);
    }
    return [...found.values()].sort((x, y) => x.id - y.id).map(stored);
  }

  /// Every sighting of request id, oldest first.
  async sightings(id) {
    const t = this.db.transaction(['sightings'], 'readonly');
    return request(t.objectStore('sightings').index('requestId').getAll(id));
  }

  /// {requests, sightings}
  async counts() {
    const t = this.db.transaction(['requests', 'sightings'], 'readonly');
    return { requests: await request(t.objectStore('requests').count()),
      sightings: await request(t.objectStore('sightings').count()) };
  }

  /// The whole history as the history library's CSV, one row per sighting, oldest
  /// first.
  async exportCsv() {
    const t = this.db.transaction(['requests', 'sightings'], 'readonly');
    const requests = new Map((await request(t.objectStore('requests').getAll())).map((r) => [r.id, r]));
    const sightings = await request(t.objectStore('sightings').getAll());
    let out = HEADER.map(csvCell).join(',') + '\r\n';
    for (const s of sightings) {
      const r = requests.get(s.requestId);
      const record = recordOfBytes(fromHex(r.record));
      if (!record) throw new HistoryError('damaged', 'a record in the history is no whole record');
      const cells = [isoTime(s.readAt)].concat(ORIGIN_FIELDS.map((f) => s[f]), itemCells(record), [r.bytes, r.record]);
      out += cells.map(csvCell).join(',') + '\r\n';
    }
    return out;
  }

  /// Adds the rows of a CSV that exportCsv (or the command line's history) made, in one
  /// transaction; a row whose request and sighting are both here already adds nothing.
  /// Gives the rows added; throws badInput, naming the row, for anything else.
  async importCsv(csv) {
    const rows = parseCsv(csv);
    if (!rows.length || rows[0].length !== HEADER.length || rows[0].some((c, i) => c !== HEADER[i])) {
      throw new HistoryError('badInput', "the CSV's first row is not the history's header");
    }
    const parsed = [];
    for (let r = 1; r < rows.length; r++) {
      const cells = rows[r];
      const where = 'CSV row ' + (r + 1);
      if (cells.length !== HEADER.length) {
        throw new HistoryError('badInput', where + ' has ' + cells.length + ' cells, not ' + HEADER.length);
      }
      const readAt = parseIsoTime(cells[0]);
      if (readAt === null) throw new HistoryError('badInput', where + ': no time in "read at"');
      const origin = {};
      ORIGIN_FIELDS.forEach((f, c) => { origin[f] = clean(unneutralised(cells[c + 1])); });
      const bytes = fromHex(cells[cells.length - 2]);
      const recordForm = fromHex(cells[cells.length - 1]);
      if (!bytes || !recordForm) {
        throw new HistoryError('badInput', where + ': the request or the record is no hexadecimal text');
      }
      const record = recordOfBytes(recordForm);
      if (!record) throw new HistoryError('badInput', where + ': the record is no whole record');
      parsed.push({ readAt, origin, bytes, record, recordForm, hash: await sha256(bytes) });
    }
    const t = this.db.transaction(['requests', 'sightings'], 'readwrite');
    const finished = done(t);
    const requests = t.objectStore('requests');
    const sightings = t.objectStore('sightings');
    let added = 0;
    try {
      for (const row of parsed) {
        const bytes = hex(row.bytes);
        let known = await request(requests.index('hash').get(row.hash));
        if (known && known.bytes !== bytes) throw new HistoryError('collision', 'two different requests have the same SHA-256');
        const id = known ? known.id : await request(requests.add(Object.assign({ hash: row.hash, bytes,
          record: hex(row.recordForm), firstRead: row.readAt, name_fold: foldCase(row.record.name),
          company_fold: foldCase(row.record.company) }, anchors(row.record))));
        const there = (await request(sightings.index('requestId').getAll(id))).some((s) => s.readAt === row.readAt &&
          ORIGIN_FIELDS.every((f) => s[f] === row.origin[f]));
        if (there) continue;
        await request(sightings.add(Object.assign({ requestId: id, readAt: row.readAt }, row.origin)));
        ++added;
      }
    } catch (error) {
      t.abort();
      await finished.catch(() => {});
      throw error;
    }
    await finished;
    return added;
  }

  close() {
    this.db.close();
  }
}

/// Opens the history of this browser, making it on first use.
export async function openBrowserHistory(options = {}) {
  const open = indexedDB.open(DATABASE, 1);
  open.onupgradeneeded = () => {
    const db = open.result;
    const requests = db.createObjectStore('requests', { keyPath: 'id', autoIncrement: true });
    requests.createIndex('hash', 'hash', { unique: true });
    for (const index of ['cpu_serial', 'processor', 'mac_address', 'volume_serial', 'name_fold', 'company_fold']) {
      requests.createIndex(index, index);
    }
    const sightings = db.createObjectStore('sightings', { keyPath: 'id', autoIncrement: true });
    sightings.createIndex('requestId', 'requestId');
  };
  return new BrowserHistory(await request(open), options);
}

/// Whether the maker turned the history on (off until then).
export function historyWanted() {
  try {
    return localStorage.getItem(SETTING) === '1';
  } catch (e) {
    return false;
  }
}

/// Forgets everything: the history's database and the setting that turned it on.
export async function forgetHistory(history) {
  if (history) history.close();
  try { localStorage.removeItem(SETTING); } catch (e) { /* no storage: nothing kept */ }
  await request(indexedDB.deleteDatabase(DATABASE));
}

/// Makes the history's controls inside container: "Remember requests on this
/// computer" (off by default), "Forget everything", import and export of the CSV.
/// onChange(history or null) is called whenever the history is opened or closed.
/// Gives {history() (the open history or null), ready (a promise of the first state)}.
export function createHistoryControls(container, onChange = () => {}) {
  let history = null;
  const box = document.createElement('section');
  box.className = 'tv-desk-history';
  box.setAttribute('aria-labelledby', 'tv-history-title');
  box.innerHTML = '<h2 id="tv-history-title">History</h2>' +
    '<label><input type="checkbox" id="tv-history-on"> Remember requests on this computer</label>' +
    '<button type="button" id="tv-history-forget">Forget everything</button> ' +
    '<a class="tv-desk-button" id="tv-history-export" download="talvenor-history.csv" role="button" ' +
    'aria-disabled="true">Export history CSV</a> ' +
    '<label for="tv-history-import">Import history CSV</label><input type="file" id="tv-history-import" accept=".csv,text/csv">' +
    '<p class="tv-desk-history-note" id="tv-history-note" role="status" aria-live="polite"></p>';
  container.appendChild(box);
  const on = box.querySelector('#tv-history-on');
  const note = box.querySelector('#tv-history-note');
  const exportLink = box.querySelector('#tv-history-export');
  const say = (text) => { note.textContent = text; };

  async function refreshExport() {
    if (!history) {
      exportLink.removeAttribute('href');
      exportLink.setAttribute('aria-disabled', 'true');
      return;
    }
    exportLink.setAttribute('href', 'data:text/csv;charset=utf-8,' + encodeURIComponent(await history.exportCsv()));
    exportLink.setAttribute('aria-disabled', 'false');
  }

  async function setOn(wanted) {
    if (wanted && !history) {
      history = await openBrowserHistory();
      try { localStorage.setItem(SETTING, '1'); } catch (e) { /* kept for this visit only */ }
      const counts = await history.counts();
      say('The history is on: ' + counts.requests + ' requests remembered on this computer.');
    } else if (!wanted && history) {
      history.close();
      history = null;
      try { localStorage.removeItem(SETTING); } catch (e) { /* nothing kept */ }
      say('The history is off; what it holds stays until you forget everything.');
    }
    on.checked = Boolean(history);
    await refreshExport();
    onChange(history);
  }

  on.addEventListener('change', () => { setOn(on.checked); });
  box.querySelector('#tv-history-forget').addEventListener('click', async () => {
    const was = history;
    history = null;
    on.checked = false;
    await forgetHistory(was);
    await refreshExport();
    say('Everything the history held on this computer is forgotten.');
    onChange(null);
  });
  box.querySelector('#tv-history-import').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    if (!history) await setOn(true);
    try {
      const added = await history.importCsv(await file.text());
      say(added + ' sightings imported from ' + file.name + '.');
    } catch (error) {
      say('The history was not imported from ' + file.name + ': ' + error.message + '.');
    }
    event.target.value = '';
    await refreshExport();
    onChange(history);
  });
  const ready = historyWanted() ? setOn(true) : Promise.resolve();
  return { history: () => history, ready, refresh: refreshExport };
}
