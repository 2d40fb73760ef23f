// The page's own part: files in, the reader's output out. Every text shown comes from
// talvenor-read itself (tv_run), run on the files put into the memory file system.
(function () {
  'use strict';
  // The key setting in force: the built-in one, or a dropped one, which each run puts
  // beside the requests under its own name, so that the reader's messages name it so.
  var builtInKey = '/talvenor/request.key';
  var droppedKey = null;
  var requests = [];
  var folders = 0;
  var encoder = new TextEncoder();

  function $(id) { return document.getElementById(id); }

  function say(text) { $('status').textContent = text; }

  // talvenor-read with these arguments: {status, out, err}.
  function reader(args) {
    var parts = args.map(function (a) { return encoder.encode(a); });
    var size = parts.reduce(function (n, p) { return n + p.length + 1; }, 0);
    var at = Module._malloc(size);
    var p = at;
    parts.forEach(function (part) { HEAPU8.set(part, p); p += part.length; HEAPU8[p++] = 0; });
    var status = Module._tv_run(at, args.length);
    Module._free(at);
    return { status: status, out: UTF8ToString(Module._tv_out()), err: UTF8ToString(Module._tv_err()) };
  }

  // A folder of its own for files whose names must not meet; gives its path.
  function folder() {
    var path = '/w' + (++folders);
    FS.mkdir(path);
    return path;
  }

  // Puts the key setting into the folder beside names; gives the --key argument and
  // the names to remove afterwards.
  function placeKey(path, names) {
    if (!droppedKey) return { argument: builtInKey, made: [] };
    var name = argumentFor(droppedKey.name);
    if (names.indexOf(name) >= 0) {
      FS.mkdir(path + '/key');
      name = 'key/' + name;
    }
    FS.writeFile(path + '/' + name, droppedKey.bytes);
    return { argument: name, made: [name] };
  }

  function clear(path, names) {
    FS.chdir('/');
    names.forEach(function (name) { FS.unlink(path + '/' + name); });
    names.forEach(function (name) {
      var at = name.lastIndexOf('/');
      if (at > 0) try { FS.rmdir(path + '/' + name.slice(0, at)); } catch (e) { /* removed already */ }
    });
    FS.rmdir(path);
  }

  // The argument that names a file as the reader takes it: "-" would be standard input.
  function argumentFor(name) { return name === '-' ? './-' : name; }

  function lines(text) { return text.split('\n').filter(function (line) { return line !== ''; }); }

  // Reads requests whose names differ, in one run of each form.
  function readBatch(batch) {
    var path = folder();
    var names = batch.map(function (r) { return argumentFor(r.name); });
    batch.forEach(function (r, i) { FS.writeFile(path + '/' + names[i], r.bytes); });
    var key = placeKey(path, names);
    FS.chdir(path);
    var head = ['--key', key.argument];
    var json = reader(head.concat(['--json', '--'], names));
    var text = reader(head.concat(['--'], names));
    clear(path, names.concat(key.made));
    var records = lines(json.out);
    var errors = lines(json.err);
    var listings = text.out === '' ? [] : text.out.replace(/\n$/, '').split('\n\n');
    if (records.length !== batch.length) {
      // The run stopped before the files: the key setting or the command line.
      batch.forEach(function (r) { r.error = json.err.replace(/\n$/, ''); r.json = null; });
      return;
    }
    batch.forEach(function (r, i) {
      r.json = records[i];
      r.error = null;
      if ('error' in JSON.parse(r.json)) {
        r.error = errors.shift();
      } else {
        r.listing = listings.shift();
      }
    });
  }

  function element(tag, attributes, text) {
    var e = document.createElement(tag);
    for (var k in attributes) e.setAttribute(k, attributes[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // A listing's "label: value" lines as a table of two columns.
  function table(listing, caption) {
    var t = element('table');
    t.appendChild(element('caption', {}, caption));
    var body = element('tbody');
    listing.split('\n').forEach(function (line) {
      var at = line.indexOf(': ');
      var row = element('tr');
      row.appendChild(element('th', { scope: 'row' }, line.slice(0, at)));
      row.appendChild(element('td', {}, line.slice(at + 2)));
      body.appendChild(row);
    });
    t.appendChild(body);
    return t;
  }

  function jsonControls(parent, jsonLine, fileName, what) {
    var printed = jsonLine + '\n';
    var copy = element('button', { type: 'button', 'aria-label': 'Copy the JSON of ' + what }, 'Copy JSON');
    copy.addEventListener('click', function () {
      navigator.clipboard.writeText(printed).then(function () { say('JSON of ' + what + ' copied.'); },
        function () { say('The JSON could not be copied; select it under "JSON" instead.'); });
    });
    var save = element('a', { class: 'button', download: fileName + '.json', role: 'button',
      'aria-label': 'Save the JSON of ' + what,
      href: 'data:application/json;charset=utf-8,' + encodeURIComponent(printed) }, 'Save JSON');
    parent.appendChild(copy);
    parent.appendChild(save);
    var details = element('details');
    details.appendChild(element('summary', {}, 'JSON'));
    details.appendChild(element('pre', { class: 'json' }, jsonLine));
    return details;
  }

  function show(r) {
    var article = element('article', { class: 'request', 'aria-labelledby': 'r' + r.id + 'h' });
    article.appendChild(element('h2', { id: 'r' + r.id + 'h' }, r.name));
    if (r.error !== null && r.json === null) {
      article.appendChild(element('p', { class: 'error' }, r.error));
      return article;
    }
    var bar = element('div');
    if (r.error === null) {
      var tick = element('input', { type: 'checkbox', id: 'r' + r.id + 'c', class: 'pick' });
      tick.checked = r.picked;
      tick.addEventListener('change', function () { r.picked = tick.checked; updateCompare(); });
      bar.appendChild(tick);
      bar.appendChild(element('label', { for: 'r' + r.id + 'c' }, 'Compare this request'));
    }
    var details = jsonControls(bar, r.json, r.name, r.name);
    article.appendChild(bar);
    if (r.error !== null) {
      article.appendChild(element('p', { class: 'error' }, r.error));
    } else {
      article.appendChild(table(r.listing, 'Request ' + r.name));
    }
    article.appendChild(details);
    return article;
  }

  function picked() { return requests.filter(function (r) { return r.picked && r.error === null; }); }

  function updateCompare() {
    var n = picked().length;
    $('compare').disabled = n !== 2;
    $('comparehint').textContent = n === 2 ? 'The one higher on the page is OLD, the other NEW.'
      : 'Tick two requests to compare them (' + n + ' ticked).';
  }

  function compare() {
    var pair = picked();
    var path = folder();
    var names = pair.map(function (r) { return argumentFor(r.name); });
    if (names[0] === names[1]) {
      FS.mkdir(path + '/old');
      FS.mkdir(path + '/new');
      names = ['old/' + names[0], 'new/' + names[1]];
    }
    pair.forEach(function (r, i) { FS.writeFile(path + '/' + names[i], r.bytes); });
    var key = placeKey(path, names);
    FS.chdir(path);
    var head = ['--key', key.argument, '--compare', names[0], names[1]];
    var json = reader(head.concat(['--json']));
    var text = reader(head);
    clear(path, names.concat(key.made));
    var area = $('comparison');
    area.textContent = '';
    area.appendChild(element('h2', {}, 'Comparison'));
    if (text.out === '') {
      area.appendChild(element('p', { class: 'error' }, text.err.replace(/\n$/, '')));
      return;
    }
    var listing = text.out.replace(/\n$/, '');
    var verdict = listing.slice(listing.lastIndexOf('\n') + 1);
    area.appendChild(element('p', { class: 'verdict', id: 'verdict', 'data-status': String(text.status) },
      verdict.slice('verdict: '.length)));
    var bar = element('div');
    var details = jsonControls(bar, lines(json.out)[0], 'comparison', 'the comparison');
    area.appendChild(bar);
    area.appendChild(table(listing, 'Comparison of ' + pair[0].name + ' (OLD) and ' + pair[1].name + ' (NEW)'));
    area.appendChild(details);
    say('Compared: ' + verdict.slice('verdict: '.length) + '.');
  }

  // Takes the files given, in their order: requests, and a key setting by its name.
  function take(files) {
    var started = performance.now();
    var list = Array.prototype.slice.call(files);
    var keys = list.filter(function (f) { return /\.key$/i.test(f.name); });
    var others = list.filter(function (f) { return !/\.key$/i.test(f.name); });
    return Promise.all(list.map(function (f) { return f.arrayBuffer(); })).then(function (buffers) {
      var bytes = new Map();
      list.forEach(function (f, i) { bytes.set(f, new Uint8Array(buffers[i])); });
      if (keys.length) useKey(keys[keys.length - 1].name, bytes.get(keys[keys.length - 1]));
      var fresh = others.map(function (f, i) {
        return { id: requests.length + 1 + i, name: f.name, bytes: bytes.get(f), picked: others.length === 2 };
      });
      // Names meet in one folder only once: a name seen again starts the next batch.
      var batch = [];
      var seen = new Set();
      fresh.forEach(function (r) {
        if (seen.has(r.name)) { readBatch(batch); batch = []; seen.clear(); }
        seen.add(r.name);
        batch.push(r);
      });
      if (batch.length) readBatch(batch);
      if (fresh.length === 2) requests.forEach(function (r) { r.picked = false; });
      var shown = document.createDocumentFragment();
      fresh.forEach(function (r) { requests.push(r); shown.appendChild(show(r)); });
      $('results').appendChild(shown);
      // Laid out, so that the time taken is the time until the last table stands.
      void $('results').offsetHeight;
      updateCompare();
      var failed = fresh.filter(function (r) { return r.error !== null; }).length;
      say(fresh.length + ' request file(s) read, ' + failed + ' failed.');
      document.body.setAttribute('data-read-ms', String(performance.now() - started));
      document.body.setAttribute('data-requests', String(requests.length));
    });
  }

  // A key setting of the maker's, kept in this page's memory until it closes.
  function useKey(name, bytes) {
    droppedKey = { name: name, bytes: bytes };
    $('keystate').textContent = 'from ' + name + ' (kept until this page closes)';
  }

  function ready() {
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
      if (f) f.arrayBuffer().then(function (b) { useKey(f.name, new Uint8Array(b)); e.target.value = ''; });
    });
    $('compare').addEventListener('click', compare);
    say('Ready: drop request files or pick them.');
    document.body.setAttribute('data-ready', '1');
  }

  Module['onRuntimeInitialized'] = ready;
})();
