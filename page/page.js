// The page's own part: files in, the reader's answers out. Each file's bytes go to the
// reader library once (tv_read, reader_web.cpp), which answers in JSON with the texts
// talvenor-read prints; the page lays out what it answers and nothing of its own but
// the headings that tell requests apart.
(function () {
  'use strict';
  var encoder = new TextEncoder();
  // Every request taken, in page order: {seq, name, bytes, answer, record, picked,
  // label, saveName, article, tick}. Its bytes stay, so that it can be read again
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

  function whenReady(callback) { if (readerReady) callback(); else waiting.push(callback); }

  window.talvenorReader = { setKey: setKey, read: read, compare: compareRecords, group: group, forget: forget,
    whenReady: whenReady };

  function readRequest(r) {
    if (r.answer && r.answer.id !== null) forget(r.answer.id);
    r.answer = read(r.name, r.bytes);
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
          r.saveName = r.name + '.json';
        } else {
          var mine = who(r);
          var shared = same.filter(function (o) { return who(o) === mine; }).length;
          r.label = mine !== null && shared === 1 ? r.name + ' (' + mine + ')' : r.name + ' (request ' + r.seq + ')';
          r.saveName = r.name.replace(/(\.[^.]*)?$/, '-' + r.seq + '$1') + '.json';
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
    article.appendChild(element('h2', { id: 'r' + r.seq + 'h' }, r.label));
    var a = r.answer;
    if (a.json === null) {
      article.appendChild(element('p', { class: 'error' }, a.error));
      return;
    }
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

  function compare() {
    var pair = picked();
    if (pair.length !== 2) return;
    var result = compareRecords(pair[0].answer.id, pair[1].answer.id, pair[0].name, pair[1].name);
    var area = $('comparison');
    area.textContent = '';
    area.appendChild(element('h2', {}, 'Comparison'));
    if (result.error) {
      area.appendChild(element('p', { class: 'error' }, result.error));
      return;
    }
    area.appendChild(element('p', { class: 'verdict', id: 'verdict', 'data-status': String(result.status) }, result.verdict));
    var bar = element('div');
    var details = jsonControls(bar, result.json, 'comparison.json', 'the comparison');
    area.appendChild(bar);
    area.appendChild(table(result.rows, 'Comparison of ' + pair[0].label + ' (OLD) and ' + pair[1].label + ' (NEW)'));
    area.appendChild(details);
    say('Compared: ' + result.verdict + '.');
  }

  function finished(started, count) {
    // Laid out, so that the time taken is the time until the page stands.
    void $('results').offsetHeight;
    var failed = requests.filter(function (r) { return r.answer.id === null; }).length;
    say(count + ' request file(s) read, ' + failed + ' of all ' + requests.length + ' failed.');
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
    return Promise.all(list.map(function (f) { return f.arrayBuffer(); })).then(function (buffers) {
      var phases = [performance.now()];
      var bytes = new Map();
      list.forEach(function (f, i) { bytes.set(f, new Uint8Array(buffers[i])); });
      var fresh = others.map(function (f, i) {
        return { seq: requests.length + 1 + i, name: f.name, bytes: bytes.get(f), answer: null, picked: false };
      });
      if (keys.length) {
        var last = keys[keys.length - 1];
        useKey({ name: last.name, bytes: bytes.get(last) });
      }
      fresh.forEach(function (r) { readRequest(r); requests.push(r); });
      phases.push(performance.now());
      // Two picked at once are the two to compare, and no other.
      if (fresh.length === 2) requests.forEach(function (r) { r.picked = fresh.indexOf(r) >= 0; });
      label();
      var shown = document.createDocumentFragment();
      fresh.forEach(function (r) { shown.appendChild(show(r)); });
      $('results').appendChild(shown);
      updateCompare();
      finished(started, fresh.length);
      // Where the time went: the bytes read, the reader's calls, the articles laid out.
      phases.push(performance.now());
      document.body.setAttribute('data-read-phases', [phases[0] - started, phases[1] - phases[0], phases[2] - phases[1]]
        .map(function (ms) { return ms.toFixed(1); }).join(' '));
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
