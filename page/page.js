// The page's own part: the maker's desk. Files in (requests, mails, mailboxes, zip
// archives; the desk's intake, TalvenorDesk, finds the requests inside), the reader's
// answers out. Each request's bytes go to the reader library once (tv_read,
// reader_web.cpp), which answers in JSON with the texts talvenor-read prints; the
// desk's table shows every request, grouped by machine (tv_group), above each
// request's listing; the page adds nothing of its own but the origin lines the
// command line prints for a request found in a mail or an archive, the headings that
// tell requests apart and, with the history on, its verdict.
(function () {
  'use strict';
  var encoder = new TextEncoder();
  // Every request taken, in page order: {seq, name, file, chain, kind, refusal, bytes,
  // answer, record, picked, label, saveName, article, tick, verdict}: name the file's
  // name, with the path inside it for a request found in a mail or an archive (chain:
  // the desk's origin steps, empty for a request file); kind 'request', 'skipped' or
  // 'refused'. Its bytes stay, so that it can be read again
  // when the key setting changes.
  var requests = [];
  // The key setting in force: null for the built-in one, else {name, bytes}.
  var droppedKey = null;
  var readerReady = false;
  var waiting = [];
  var observer = null;

  function $(id) { return document.getElementById(id); }

  function say(text) { $('status').textContent = text; }

  // --- The reader's calls -------------------------------------------------------
  // Also for the page's other parts, as window.talvenorReader (see reader_web.cpp for
  // the answers' members): setKey(null | {name, bytes}) -> {error}; read(name, bytes)
  // -> {id, status, json, error, doubtful, rows}; compare(oldId, newId, oldName,
  // newName) -> {status, verdict, json, rows}; group([id, ...]) -> [{id, group,
  // group_changed, cells}]; forget(id); whenReady(callback).

  // Bytes and zero-ended texts into the module's memory, one block: gives the
  // addresses of each, and the block to free.
  function place(parts) {
    var size = parts.reduce(function (n, p) { return n + p.length + 1; }, 0);
    var at = Module._malloc(size);
    var where = [];
    var p = at;
    parts.forEach(function (part) {
      where.push(p);
      HEAPU8.set(part, p);
      p += part.length;
      HEAPU8[p++] = 0;
    });
    return { block: at, at: where };
  }

  function answer(address) { return JSON.parse(UTF8ToString(address)); }

  // The key setting in force from now on: null for the built-in one.
  function setKey(key) {
    if (!key) return answer(Module._tv_key(0, 0, 0));
    var placed = place([key.bytes, encoder.encode(key.name)]);
    try {
      return answer(Module._tv_key(placed.at[0], key.bytes.length, placed.at[1]));
    } finally {
      Module._free(placed.block);
    }
  }

  function read(name, bytes) {
    var placed = place([bytes, encoder.encode(name)]);
    try {
      return answer(Module._tv_read(placed.at[0], bytes.length, placed.at[1]));
    } finally {
      Module._free(placed.block);
    }
  }

  function compareRecords(oldId, newId, oldName, newName) {
    var placed = place([encoder.encode(oldName), encoder.encode(newName)]);
    try {
      return answer(Module._tv_compare(oldId, newId, placed.at[0], placed.at[1]));
    } finally {
      Module._free(placed.block);
    }
  }

  function group(ids) {
    var at = Module._malloc(4 * ids.length + 4);
    try {
      HEAP32.set(ids, at >> 2);
      return answer(Module._tv_group(at, ids.length));
    } finally {
      Module._free(at);
    }
  }

  function forget(id) { Module._tv_forget(id); }

  // Whether bytes begin as a request under the key setting in force: the command line's
  // test for an attachment or an archive's member.
  function looksLikeRequest(bytes) {
    var placed = place([bytes]);
    try {
      return Module._tv_looks(placed.at[0], bytes.length) === 1;
    } finally {
      Module._free(placed.block);
    }
  }

  function whenReady(callback) { if (readerReady) callback(); else waiting.push(callback); }

  window.talvenorReader = { setKey: setKey, read: read, compare: compareRecords, group: group, forget: forget,
    looksLikeRequest: looksLikeRequest, whenReady: whenReady };

  var Desk = window.TalvenorDesk;

  // What the command line adds to a request found inside its input: "found_in" in the
  // JSON, before the notes; the origin lines in the listing, after the record's lines
  // and before the notes.
  function foundIn(chain) {
    return chain.map(function (s) {
      return { kind: s.kind, number: s.number, name: s.name, section: s.section, contentType: s.contentType,
        from: s.from, date: s.date, subject: s.subject, messageId: s.messageId };
    });
  }

  function withOrigin(r, a) {
    if (!r.chain.length || a.id === null) return a;
    var inside = ',"found_in":' + JSON.stringify(foundIn(r.chain));
    var json = a.json;
    var notes = json.lastIndexOf(',"notes":[');
    json = notes >= 0 ? json.slice(0, notes) + inside + json.slice(notes) : json.slice(0, -1) + inside + '}';
    var lines = [['origin', JSON.stringify(Desk.originPath(r.chain))]];
    var f = Desk.originFields(r.chain);
    [['from', f.from], ['date', f.date], ['subject', f.subject], ['message id', f.message_id]].forEach(function (l) {
      if (l[1]) lines.push([l[0], JSON.stringify(l[1])]);
    });
    var last = r.chain[r.chain.length - 1];
    if (last.kind !== 'message' && last.name) lines.push([last.kind === 'member' ? 'member' : 'attachment', JSON.stringify(last.name)]);
    var at = a.rows.findIndex(function (row) { return row[0] === 'note'; });
    if (at < 0) at = a.rows.length;
    var rows = a.rows.slice(0, at).concat(lines, a.rows.slice(at));
    return Object.assign({}, a, { json: json, rows: rows });
  }

  // The command line's origin cell: the file, the path inside it, the innermost mail's
  // fields.
  function originCell(r) {
    if (!r.chain.length) return r.file;
    var f = Desk.originFields(r.chain);
    var cell = r.file + ' > ' + f.path;
    [['From', f.from], ['Date', f.date], ['Subject', f.subject], ['Message-ID', f.message_id]].forEach(function (l) {
      if (l[1]) cell += '; ' + l[0] + ': ' + l[1];
    });
    return cell;
  }

  function readRequest(r) {
    if (r.answer && r.answer.id !== null) forget(r.answer.id);
    if (r.kind !== 'request') {
      // What the command line says of an attachment that is no request, or of a part of
      // the input refused whole.
      var text = r.kind === 'skipped' ? 'talvenor-read: ' + r.name + ': skipped, not a request'
        : 'talvenor-read: ' + r.name + ': ' + Desk.refusalText(r.refusal);
      r.answer = { id: null, status: r.kind === 'skipped' ? 0 : 1, json: null, error: text, doubtful: [], rows: [] };
      r.record = null;
      return;
    }
    r.answer = withOrigin(r, read(r.file, r.bytes));
    r.record = null;
    if (r.answer.id !== null) {
      // The name and company as the listing quotes them, to tell requests apart.
      var rows = r.answer.rows;
      var who = {};
      for (var i = 0; i < rows.length; i++) {
        if (rows[i][0] === 'name' || rows[i][0] === 'company') who[rows[i][0]] = rows[i][1];
      }
      r.record = who;
    }
  }

  // --- What the page shows ------------------------------------------------------

  function element(tag, attributes, text) {
    var e = document.createElement(tag);
    for (var k in attributes) e.setAttribute(k, attributes[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // The reader's rows [label, value] as a table of two columns.
  function table(rows, caption) {
    var t = element('table');
    t.appendChild(element('caption', {}, caption));
    var body = element('tbody');
    rows.forEach(function (row) {
      var tr = element('tr');
      tr.appendChild(element('th', { scope: 'row' }, row[0]));
      tr.appendChild(element('td', {}, row[1]));
      body.appendChild(tr);
    });
    t.appendChild(body);
    return t;
  }

  // Offers text to be saved under fileName, as a download.
  function save(text, fileName) {
    var link = element('a', { download: fileName,
      href: 'data:application/json;charset=utf-8,' + encodeURIComponent(text) });
    link.click();
  }

  // The buttons that copy and save a JSON line, in bar; gives the details that show it.
  function jsonControls(bar, jsonLine, saveName, what) {
    var printed = jsonLine + '\n';
    var copy = element('button', { type: 'button', class: 'copy', 'aria-label': 'Copy the JSON of ' + what }, 'Copy JSON');
    copy.addEventListener('click', function () {
      navigator.clipboard.writeText(printed).then(function () { say('JSON of ' + what + ' copied.'); },
        function () { say('The JSON could not be copied; select it under "JSON" instead.'); });
    });
    var saving = element('button', { type: 'button', class: 'save', 'data-file': saveName,
      'aria-label': 'Save the JSON of ' + what + ' as ' + saveName }, 'Save JSON');
    saving.addEventListener('click', function () {
      save(printed, saveName);
      say('JSON of ' + what + ' offered as ' + saveName + '.');
    });
    bar.appendChild(copy);
    bar.appendChild(saving);
    var details = element('details');
    details.appendChild(element('summary', {}, 'JSON'));
    details.appendChild(element('pre', { class: 'json' }, jsonLine));
    return details;
  }

  // A file name for what is saved of a request: a request found inside a mail or an
  // archive is named by the file and its path inside it.
  function saveStem(name) { return name.replace(/ > /g, '--').replace(/[\/\\:*?"<>|]/g, '_'); }

  // Names each request by what tells it apart: its file's name; for a name that
  // several requests share, with the record's name and company where those differ
  // from the others', else with its position on the page.
  function label() {
    var byName = new Map();
    requests.forEach(function (r) {
      if (!byName.has(r.name)) byName.set(r.name, []);
      byName.get(r.name).push(r);
    });
    byName.forEach(function (same) {
      var who = function (r) { return r.record ? r.record.name + ', ' + r.record.company : null; };
      same.forEach(function (r) {
        var was = r.label;
        if (same.length === 1) {
          r.label = r.name;
          r.saveName = saveStem(r.name) + '.json';
        } else {
          var mine = who(r);
          var shared = same.filter(function (o) { return who(o) === mine; }).length;
          r.label = mine !== null && shared === 1 ? r.name + ' (' + mine + ')' : r.name + ' (request ' + r.seq + ')';
          r.saveName = saveStem(r.name).replace(/(\.[^.]*)?$/, '-' + r.seq + '$1') + '.json';
        }
        if (r.article && r.label !== was) fill(r);
      });
    });
  }

  // The request's article: its heading and, once it comes near the view, the rest.
  function show(r) {
    r.article = element('article', { class: 'request', 'aria-labelledby': 'r' + r.seq + 'h', 'data-seq': String(r.seq) });
    fill(r);
    observer.observe(r.article);
    return r.article;
  }

  function fill(r) {
    var article = r.article;
    article.textContent = '';
    article.removeAttribute('data-laid');
    r.tick = null;
    article.appendChild(element('h2', { id: 'r' + r.seq + 'h', tabindex: '-1' }, r.label));
    var a = r.answer;
    if (a.json === null) {
      article.appendChild(element('p', { class: r.kind === 'skipped' ? 'skipped' : 'error' }, a.error));
      return;
    }
    if (r.verdict) article.appendChild(element('p', { class: 'history-verdict' }, historyText(r.verdict)));
    var bar = element('div');
    if (a.id !== null) {
      var tick = element('input', { type: 'checkbox', id: 'r' + r.seq + 'c', class: 'pick' });
      tick.checked = r.picked;
      tick.addEventListener('change', function () { r.picked = tick.checked; updateCompare(); });
      r.tick = tick;
      bar.appendChild(tick);
      bar.appendChild(element('label', { for: 'r' + r.seq + 'c' }, 'Compare this request'));
    }
    article.appendChild(bar);
    if (a.id === null) article.appendChild(element('p', { class: 'error' }, a.error));
    article.setAttribute('data-laid', '0');
    r.bar = bar;
    if (article.getAttribute('data-near') === '1') layOut(r);
  }

  // The table and the JSON of a request, made when it is first near the view.
  function layOut(r) {
    if (r.article.getAttribute('data-laid') !== '0') return;
    var a = r.answer;
    var details = jsonControls(r.bar, a.json, r.saveName, r.label);
    if (a.id !== null) r.article.appendChild(table(a.rows, 'Request ' + r.label));
    r.article.appendChild(details);
    r.article.setAttribute('data-laid', '1');
  }

  function bySeq(seq) { return requests[seq - 1]; }

  function near(entries) {
    entries.forEach(function (entry) {
      entry.target.setAttribute('data-near', entry.isIntersecting ? '1' : '0');
      if (!entry.isIntersecting) return;
      var r = bySeq(Number(entry.target.getAttribute('data-seq')));
      if (r) layOut(r);
    });
  }

  function picked() { return requests.filter(function (r) { return r.picked && r.answer.id !== null; }); }

  // Every box shows whether its request is picked.
  function updateCompare() {
    requests.forEach(function (r) {
      if (r.answer.id === null) r.picked = false;
      if (r.tick) r.tick.checked = r.picked;
    });
    var n = picked().length;
    $('compare').disabled = n !== 2;
    $('comparehint').textContent = n === 2 ? 'The one higher on the page is OLD, the other NEW.'
      : 'Tick two requests to compare them (' + n + ' ticked).';
  }

  // The comparison of pair (OLD, NEW) in place: its verdict (with the id given), its
  // table and JSON. Gives the verdict, or null where the comparison failed.
  function showComparison(place, pair, verdictId, saveName) {
    var result = compareRecords(pair[0].answer.id, pair[1].answer.id, pair[0].file, pair[1].file);
    if (result.error) {
      place.appendChild(element('p', { class: 'error' }, result.error));
      return null;
    }
    place.appendChild(element('p', { class: 'verdict', id: verdictId, 'data-status': String(result.status) }, result.verdict));
    var bar = element('div');
    var details = jsonControls(bar, result.json, saveName, 'the comparison of ' + pair[0].label + ' and ' + pair[1].label);
    place.appendChild(bar);
    place.appendChild(table(result.rows, 'Comparison of ' + pair[0].label + ' (OLD) and ' + pair[1].label + ' (NEW)'));
    place.appendChild(details);
    return result.verdict;
  }

  function compare() {
    var pair = picked();
    if (pair.length !== 2) return;
    var area = $('comparison');
    area.textContent = '';
    area.appendChild(element('h2', {}, 'Comparison'));
    var verdict = showComparison(area, pair, 'verdict', 'comparison.json');
    if (verdict !== null) say('Compared: ' + verdict + '.');
  }

  // --- The desk's table ---------------------------------------------------------
  var desk = null;
  // The request of each row the table shows.
  var rowRequest = new Map();

  // The rows of every request read, as talvenor-read --json --group writes them.
  function updateTable() {
    var read = requests.filter(function (r) { return r.answer.id !== null; });
    var grouped = read.length ? group(read.map(function (r) { return r.answer.id; })) : [];
    rowRequest = new Map();
    var rows = grouped.map(function (g, i) {
      var r = read[i];
      var row = JSON.parse(r.answer.json);
      var notes = row.notes || [];
      delete row.notes;
      row.origin = originCell(r);
      row.group = g.group;
      row.group_changed = g.group_changed;
      row.notes = notes;
      rowRequest.set(row, r);
      return row;
    });
    desk.setRows(rows);
  }

  // A row's listing: laid out, scrolled to, its heading focused.
  function openRow(row) {
    var r = rowRequest.get(row);
    if (!r) return;
    layOut(r);
    r.article.scrollIntoView();
    r.article.querySelector('h2').focus();
    say('Listing of ' + r.label + '.');
  }

  // A row's comparison with each other request of its group, the one earlier on the
  // page taken as OLD.
  function compareRow(row, others) {
    var r = rowRequest.get(row);
    if (!r) return;
    var area = $('comparison');
    area.textContent = '';
    var heading = element('h2', { tabindex: '-1' }, 'Comparison of ' + r.label + ' with the other requests of machine ' + row.group);
    area.appendChild(heading);
    others.forEach(function (otherRow, i) {
      var o = rowRequest.get(otherRow);
      var pair = o.seq < r.seq ? [o, r] : [r, o];
      var part = element('section', { class: 'group-comparison', 'aria-labelledby': 'gc' + (i + 1) });
      part.appendChild(element('h3', { id: 'gc' + (i + 1) }, pair[0].label + ' (OLD) and ' + pair[1].label + ' (NEW)'));
      showComparison(part, pair, 'verdict-' + (i + 1), 'comparison-' + (i + 1) + '.json');
      area.appendChild(part);
    });
    heading.focus();
    say('Compared ' + r.label + ' with ' + others.length + ' other request(s) of machine ' + row.group + '.');
  }

  // --- The history kept in this browser (off until the maker turns it on) ---------
  var history = null;

  function historyText(v) {
    var text = 'History: ' + v.text;
    if (v.earlier.length) {
      text += ' (' + v.earlier.map(function (e) { return e.date + ', ' + e.name + ', ' + e.company; }).join('; ') + ')';
    }
    if (v.changed.length) text += '; changed since the latest: ' + v.changed.join(', ');
    return text;
  }

  function showVerdict(r) {
    if (!r.article) return;
    var old = r.article.querySelector('p.history-verdict');
    if (old) old.remove();
    if (!r.verdict || r.answer.id === null) return;
    r.article.querySelector('h2').after(element('p', { class: 'history-verdict' }, historyText(r.verdict)));
  }

  // The origin as the history keeps it.
  function historyOrigin(r) {
    var f = Desk.originFields(r.chain);
    var last = r.chain.length ? r.chain[r.chain.length - 1] : null;
    return { file: r.file, attachment: last && last.kind !== 'message' ? last.name : '', mailFrom: f.from,
      mailDate: f.date, mailSubject: f.subject, messageId: f.message_id };
  }

  // Records the requests given (one transaction) and shows what the history says of each.
  function remember(list) {
    var kept = history;
    var read = list.filter(function (r) { return r.answer.id !== null; });
    document.body.setAttribute('data-history', 'busy');
    if (!kept || !read.length) {
      document.body.setAttribute('data-history', kept ? 'done' : 'off');
      return Promise.resolve();
    }
    var entries = read.map(function (r) {
      return { bytes: r.bytes, record: JSON.parse(r.answer.json), origin: historyOrigin(r) };
    });
    return kept.record(entries).then(function (recorded) {
      recorded.forEach(function (found, i) {
        read[i].verdict = Desk.historyVerdict(entries[i].record, found.earlier);
        showVerdict(read[i]);
      });
      historyControls.refresh();
      document.body.setAttribute('data-history', 'done');
    }, function (error) {
      say('The history did not record these requests: ' + error.message);
      document.body.setAttribute('data-history', 'failed');
    });
  }

  var historyControls = null;

  function historyChanged(opened) {
    // An import into the open history changes nothing already shown.
    if (opened && opened === history) return;
    history = opened;
    if (!opened) {
      requests.forEach(function (r) { r.verdict = null; showVerdict(r); });
      document.body.setAttribute('data-history', 'off');
      return;
    }
    remember(requests);
  }

  function finished(started, count) {
    // Laid out, so that the time taken is the time until the page stands.
    void $('results').offsetHeight;
    var failed = requests.filter(function (r) { return r.answer.id === null && r.kind !== 'skipped'; }).length;
    var skipped = requests.filter(function (r) { return r.kind === 'skipped'; }).length;
    say(count + ' request(s) read, ' + failed + ' of all ' + requests.length + ' failed' +
      (skipped ? ', ' + skipped + ' attachment(s) or member(s) skipped as no request' : '') + '.');
    document.body.setAttribute('data-read-ms', String(performance.now() - started));
    document.body.setAttribute('data-requests', String(requests.length));
  }

  // Reads every request again under the key setting now in force.
  function readAgain() {
    $('comparison').textContent = '';
    requests.forEach(readRequest);
    label();
    requests.forEach(fill);
    updateCompare();
    updateTable();
  }

  function keyShown() {
    $('keystate').textContent = droppedKey ? 'from ' + droppedKey.name + ' (kept until this page closes)'
      : 'built in (res/request.key)';
    $('builtinkey').disabled = !droppedKey;
  }

  // A key setting of the maker's, or the built-in one (null): every request is read again.
  function useKey(key) {
    droppedKey = key;
    setKey(key);
    keyShown();
    readAgain();
  }

  // Takes the files given, in their order: requests, and a key setting by its name.
  function take(files) {
    var started = performance.now();
    var list = Array.prototype.slice.call(files);
    if (!readerReady) {
      // Picked before the reader is up: taken as soon as it is.
      return new Promise(function (done) { waiting.push(function () { take(list).then(done); }); });
    }
    var keys = list.filter(function (f) { return /\.key$/i.test(f.name); });
    var others = list.filter(function (f) { return !/\.key$/i.test(f.name); });
    var fresh = [];
    var keyTaken = keys.length ? keys[keys.length - 1].arrayBuffer().then(function (b) {
      useKey({ name: keys[keys.length - 1].name, bytes: new Uint8Array(b) });
    }) : Promise.resolve();
    // Each file's requests in their order, under the key setting in force.
    var found = keyTaken.then(function () { return Promise.all(others.map(intake)); }).then(function (perFile) {
      perFile.forEach(function (items, i) {
        var f = others[i];
        items.forEach(function (item) {
          var inside = item.chain.length ? ' > ' + Desk.originPath(item.chain) : '';
          fresh.push({ seq: requests.length + fresh.length + 1, name: f.name + inside, file: f.name, chain: item.chain,
            kind: item.kind, refusal: item.refusal, bytes: item.bytes, answer: null, picked: false });
        });
      });
    });
    return found.then(function () {
      var phases = [performance.now()];
      fresh.forEach(function (r) { readRequest(r); requests.push(r); });
      phases.push(performance.now());
      // Two picked at once are the two to compare, and no other.
      if (fresh.length === 2) requests.forEach(function (r) { r.picked = fresh.indexOf(r) >= 0; });
      label();
      var shown = document.createDocumentFragment();
      fresh.forEach(function (r) { shown.appendChild(show(r)); });
      $('results').appendChild(shown);
      updateCompare();
      updateTable();
      finished(started, fresh.filter(function (r) { return r.kind === 'request'; }).length);
      // Where the time went: the bytes read, the reader's calls, the articles laid out.
      phases.push(performance.now());
      document.body.setAttribute('data-read-phases', [phases[0] - started, phases[1] - phases[0], phases[2] - phases[1]]
        .map(function (ms) { return ms.toFixed(1); }).join(' '));
      return remember(fresh);
    });
  }

  // The items of one file: a request file (*.qrx) as it is, else what the desk's intake
  // finds in it (a mail, a mailbox, a zip archive, or a request by its content), with
  // the refusal of the file as a whole last.
  function intake(f) {
    if (/\.qrx$/i.test(f.name)) {
      // Its size is the reader's to bound, with the command line's words.
      return f.arrayBuffer().then(function (b) { return [{ kind: 'request', chain: [], bytes: new Uint8Array(b) }]; });
    }
    return Desk.readIntake(f, looksLikeRequest).then(function (got) {
      var items = got.items.slice();
      if (got.failure) items.push({ kind: 'refused', chain: [], refusal: got.failure });
      return items;
    });
  }

  function keyFile(f) {
    return f.arrayBuffer().then(function (b) { useKey({ name: f.name, bytes: new Uint8Array(b) }); });
  }

  // The controls work from the start; files given before the reader is up wait for it.
  function controls() {
    observer = new IntersectionObserver(near, { rootMargin: '800px 0px' });
    var drop = $('drop');
    drop.addEventListener('dragover', function (e) { e.preventDefault(); drop.classList.add('over'); });
    drop.addEventListener('dragleave', function () { drop.classList.remove('over'); });
    drop.addEventListener('drop', function (e) {
      e.preventDefault();
      drop.classList.remove('over');
      take(e.dataTransfer.files);
    });
    // Files dropped beside the area are taken too, not opened by the browser.
    document.addEventListener('dragover', function (e) { e.preventDefault(); });
    document.addEventListener('drop', function (e) { if (!drop.contains(e.target)) { e.preventDefault(); take(e.dataTransfer.files); } });
    $('files').addEventListener('change', function (e) { take(e.target.files).then(function () { e.target.value = ''; }); });
    $('keyfile').addEventListener('change', function (e) {
      var f = e.target.files[0];
      if (!f) return;
      whenReady(function () { keyFile(f).then(function () { e.target.value = ''; }); });
    });
    $('builtinkey').addEventListener('click', function () { useKey(null); });
    $('compare').addEventListener('click', compare);
    Desk.installDeskStyle(document);
    desk = Desk.createDeskTable($('desk'), { onOpen: openRow, onCompare: compareRow, fileStem: 'requests' });
    historyControls = Desk.createHistoryControls($('history'), historyChanged);
    keyShown();
    document.body.setAttribute('data-ready-ms', String(performance.now()));
    document.body.setAttribute('data-ready', '1');
  }

  function ready() {
    setKey(null);
    readerReady = true;
    say('Ready: drop request files or pick them.');
    document.body.setAttribute('data-reader-ms', String(performance.now()));
    document.body.setAttribute('data-reader', '1');
    waiting.splice(0).forEach(function (go) { go(); });
  }

  // The module's script stands in the page unrun (inline_page.py); it runs once the
  // controls answer, and takes up Module (pre.js) with this.
  Module['onRuntimeInitialized'] = ready;
  controls();
  function runModule() {
    var module = document.createElement('script');
    module.text = $('module').textContent;
    document.body.appendChild(module);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', runModule); else runModule();
})();
