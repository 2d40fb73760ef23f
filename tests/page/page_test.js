'use strict';
// talvenor-read.html in headless Chromium, against the built talvenor-read on the same
// files: every displayed field, the JSON to copy and save, the comparisons, the error
// texts and the memory bound, a dropped key setting and the built-in one chosen again,
// names beginning with "-", requests of the same name, the ticks after a second pick,
// the keyboard, no network request, no accessibility violation; the desk (a request, a
// mail of two requests, a mailbox and an archive dropped at once) against talvenor-read
// --json --group and --csv: its rows and groups, origins, filter, sort, exports, print
// layout, keyboard and axe-core, and the history kept in the browser on, off, forgotten
// and imported; a screenshot for the README.
// Usage: node page_test.js PAGE BIN_DIR FIXTURES_DIR SCREENSHOT
// Exits 77 (skipped) where Chromium or chromedriver is missing, 1 with
// TALVENOR_REQUIRE_BROWSER=1.
const assert = require('assert');
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Key } = require('selenium-webdriver');
const { findBrowser, startBrowser, openPage, pickFiles } = require('./browser');

const [page, binDir, fixtures, screenshot] = process.argv.slice(2).map((p) => path.resolve(p));
const found = findBrowser();
if (found.missing) {
  // Where the browser must be there (scripts/test.sh), its absence is a failure.
  const required = process.env.TALVENOR_REQUIRE_BROWSER === '1';
  console.log((required ? 'FAIL' : 'SKIP') + ': the page test needs a browser: ' + found.missing);
  process.exit(required ? 1 : 77);
}

let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures++;
    console.log('FAIL: ' + what);
  }
}
function same(actual, expected, what) {
  check(actual === expected, `${what}\n  page:         ${JSON.stringify(actual)}\n  command line: ${JSON.stringify(expected)}`);
}

// talvenor-read in the fixtures' folder, on names as the page knows them.
function reader(...args) {
  const run = spawnSync(path.join(binDir, 'talvenor-read'), args, { cwd: fixtures, encoding: 'utf8' });
  return { status: run.status, out: run.stdout, err: run.stderr };
}

// Each request's table and JSON are made when it comes near the view: every request is
// scrolled to, and the page waits until each stands.
async function layOutAll(driver) {
  await driver.executeAsyncScript(`
    var done = arguments[arguments.length - 1];
    var articles = Array.from(document.querySelectorAll('#results article'));
    var i = 0;
    (function next() {
      if (i >= articles.length) { window.scrollTo(0, 0); done(); return; }
      var a = articles[i];
      if (a.getAttribute('data-laid') !== '0') { i++; next(); return; }
      a.scrollIntoView();
      requestAnimationFrame(function () { setTimeout(next, 0); });
    })();`);
  const left = await driver.executeScript("return document.querySelectorAll('#results article[data-laid=\"0\"]').length");
  check(left === 0, `every request was laid out once in view (${left} left)`);
}

// What the page shows of each request, its saved JSON by pressing its Save button.
async function shownRequests(driver) {
  return driver.executeScript(`
    return Array.from(document.querySelectorAll('#results article')).map(function (a) {
      var error = a.querySelector('.error');
      var rows = Array.from(a.querySelectorAll('tbody tr')).map(function (tr) {
        return [tr.querySelector('th').textContent, tr.querySelector('td').textContent];
      });
      var pre = a.querySelector('pre.json');
      var save = a.querySelector('button.save');
      window.saved = null;
      if (save) save.click();
      return { name: a.querySelector('h2').textContent, error: error && error.textContent, rows: rows,
               json: pre && pre.textContent, saved: window.saved && window.saved.text,
               saveName: window.saved && window.saved.name, ticked: !!(a.querySelector('input.pick') || {}).checked };
    });`);
}

// Ticks the requests headed so (and no other), presses Compare and gives what it shows.
async function compareShown(driver, headings) {
  return driver.executeScript(`
    var names = arguments[0];
    Array.from(document.querySelectorAll('#results article')).forEach(function (a) {
      var tick = a.querySelector('input.pick');
      var want = names.indexOf(a.querySelector('h2').textContent) >= 0;
      if (tick && tick.checked !== want) tick.click();
    });
    var button = document.getElementById('compare');
    var enabled = !button.disabled;
    button.click();
    var area = document.getElementById('comparison');
    var verdict = document.getElementById('verdict');
    var pre = area.querySelector('pre.json');
    var caption = area.querySelector('caption');
    return { enabled: enabled, verdict: verdict && verdict.textContent, status: verdict && verdict.getAttribute('data-status'),
             rows: Array.from(area.querySelectorAll('tbody tr')).map(function (tr) {
               return tr.querySelector('th').textContent + ': ' + tr.querySelector('td').textContent; }),
             json: pre && pre.textContent, caption: caption && caption.textContent, text: area.textContent };`, headings);
}

// Drops files given as [name, bytes] on the page's drop area and waits until it shows
// count requests in all.
async function dropFiles(driver, files, count) {
  await driver.executeScript(`
    var transfer = new DataTransfer();
    arguments[0].forEach(function (f) {
      transfer.items.add(new File([Uint8Array.from(atob(f[1]), function (c) { return c.charCodeAt(0); })], f[0]));
    });
    var drop = document.getElementById('drop');
    drop.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    drop.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));`,
  files.map(([name, bytes]) => [name, Buffer.from(bytes).toString('base64')]));
  await driver.wait(async () => (await driver.executeScript('return document.body.getAttribute("data-requests")')) === String(count), 20000);
}

// Saving is offered as a download: the test keeps what would be saved instead.
const keepSaves = `HTMLAnchorElement.prototype.click = function () {
  window.saved = { name: this.getAttribute('download'),
                   text: decodeURIComponent(this.getAttribute('href').split(',').slice(1).join(',')) };
  window.saves = (window.saves || 0) + 1; };`;

// The JSON member that a listing line shows, by its label.
function member(record, label) {
  const info = record.system_info;
  const m = /^system description line (\d+)$/.exec(label);
  if (m) return info.lines[Number(m[1]) - 1];
  const d = /^doubtful (.+)$/.exec(label);
  if (d) {
    const found = (record.doubtful || []).find((x) => x.item === d[1]);
    return found && found.reason;
  }
  return {
    'file': record.file, 'tag word': record.tag_word,
    'processor serial number flag': record.cpu_serial.flag, 'processor serial number': record.cpu_serial.text,
    'system description flag': info.flag, 'processor description': info.processor,
    'adapter address flag': record.mac_address.flag, 'adapter address': record.mac_address.text,
    'volume serial number flag': record.volume_serial.flag, 'volume serial number': record.volume_serial.text,
    'name': record.name, 'company': record.company, 'system description lines': info.lines.length,
  }[label];
}

// --- The desk: requests, mails, a mailbox and an archive dropped at once ---------------

// A message as a mailer writes it: headers, a text part and each attachment in base64.
function mailText(headers, attachments) {
  const lines = Object.entries(headers).map(([k, v]) => `${k}: ${v}`);
  lines.push('MIME-Version: 1.0', 'Content-Type: multipart/mixed; boundary="desk-b1"', '', '--desk-b1',
    'Content-Type: text/plain; charset=utf-8', '', 'Requests attached.');
  for (const [name, bytes, type] of attachments) {
    lines.push('--desk-b1', `Content-Type: ${type || 'application/octet-stream'}; name="${name}"`,
      `Content-Disposition: attachment; filename="${name}"`, 'Content-Transfer-Encoding: base64', '',
      ...Buffer.from(bytes).toString('base64').match(/.{1,60}/g));
  }
  lines.push('--desk-b1--', '');
  return lines.join('\r\n');
}

// Writes the mix into fixtures and gives the names, in the order dropped.
function writeDeskMix(fixtures) {
  const fflate = require(path.join(__dirname, '..', '..', 'page', 'desk', 'node_modules', 'fflate'));
  const file = (n) => fs.readFileSync(path.join(fixtures, n));
  fs.copyFileSync(path.join(fixtures, 'here-1.qrx'), path.join(fixtures, 'desk-1.qrx'));
  fs.writeFileSync(path.join(fixtures, 'two.eml'), mailText({ From: 'Bea Here <bea@example.org>',
    To: 'desk@example.org', Subject: 'Two requests', Date: 'Mon, 14 Dec 2026 09:30:00 +0100',
    'Message-ID': '<two@example.org>' }, [['ZEMRequest.qrx', file('here-2.qrx')],
    ['Other.dat', file('different-machine-new.qrx')], ['notes.txt', Buffer.from('no request here\n'), 'text/plain']]));
  const messages = [['adapter-replaced-old.qrx', 'Tue, 15 Dec 2026 10:00:00 +0100', 'old'],
    ['adapter-replaced-new.qrx', 'Wed, 16 Dec 2026 11:00:00 +0100', 'new']].map(([n, date, id]) =>
    'From cyd@example.org Tue Dec 15 10:00:00 2026\r\n' + mailText({ From: 'Cyd <cyd@example.org>',
      Subject: 'Request ' + id, Date: date, 'Message-ID': `<${id}@example.org>` }, [['ZEMRequest.qrx', file(n)]]));
  fs.writeFileSync(path.join(fixtures, 'inbox.mbox'), messages.join('\r\n'));
  const forwarded = mailText({ From: 'Dee <dee@example.org>', Subject: 'Fwd: request', Date: 'Thu, 17 Dec 2026 08:00:00 +0000',
    'Message-ID': '<fwd@example.org>' }, [['ZEMRequest.qrx', file('different-machine-old.qrx')]]);
  fs.writeFileSync(path.join(fixtures, 'requests.zip'), Buffer.from(fflate.zipSync({
    'inbox/ZEMRequest.qrx': new Uint8Array(file('texts.qrx')), 'fwd.eml': new Uint8Array(Buffer.from(forwarded)) })));
  return ['desk-1.qrx', 'two.eml', 'inbox.mbox', 'requests.zip'];
}

// What the desk's table shows: each row's cells by column, in order; the count; the
// CSV and JSON its export links offer.
async function deskShown(driver) {
  return driver.executeScript(`
    var rows = Array.from(document.querySelectorAll('#tv-desk-table tbody tr')).map(function (tr) {
      var cells = {};
      tr.querySelectorAll('[data-key]').forEach(function (c) { cells[c.getAttribute('data-key')] = c.textContent; });
      return cells;
    });
    var link = function (id) {
      return decodeURIComponent(document.getElementById(id).getAttribute('href').split(',').slice(1).join(','));
    };
    return JSON.stringify({ rows: rows, count: document.getElementById('tv-desk-count').textContent,
      csv: link('tv-desk-csv'), json: link('tv-desk-json') });`).then(JSON.parse);
}

// The cells the desk shows of the command line's rows, by the desk's own cellText.
async function cellsOf(driver, cliRows) {
  return JSON.parse(await driver.executeScript(`
    var D = window.TalvenorDesk;
    return JSON.stringify(JSON.parse(arguments[0]).map(function (row) {
      var cells = {};
      D.COLUMNS.forEach(function (k) { cells[k] = D.cellText(row, k); });
      return cells;
    }));`, JSON.stringify(cliRows)));
}

// The history's verdict shown in each article, by its heading, once the history has
// answered what came before (historyNext marks where to wait from).
async function historyNext(driver) {
  await driver.executeScript('document.body.removeAttribute("data-history")');
}
async function verdicts(driver) {
  await driver.wait(async () => ['done', 'off'].includes(
    await driver.executeScript('return document.body.getAttribute("data-history")')), 20000);
  return driver.executeScript(`
    var out = {};
    document.querySelectorAll('#results article').forEach(function (a) {
      var v = a.querySelector('p.history-verdict');
      out[a.querySelector('h2').textContent] = v ? v.textContent : null;
    });
    return out;`);
}

async function deskChecks(driver, page, fixtures, reader) {
  const mix = writeDeskMix(fixtures);
  const cliLines = reader('--json', '--group', '--', ...mix).out.split('\n').filter((l) => l !== '').map((l) => JSON.parse(l));
  const cliRows = cliLines.filter((r) => !('error' in r) && !('skipped' in r));
  const cliSkipped = cliLines.filter((r) => 'skipped' in r);
  same(cliRows.length, 7, 'desk: the command line finds the seven requests of the mix');
  same(cliSkipped.length, 1, 'desk: the command line skips the text attachment');
  await openPage(driver, page);
  await driver.executeScript(keepSaves);
  await dropFiles(driver, mix.map((n) => [n, fs.readFileSync(path.join(fixtures, n))]), cliRows.length + cliSkipped.length);

  // The table: a row per request, grouped as --json --group groups, the cells of its
  // columns, the count, and the exports: the CSV of --csv, the JSON of --json --group.
  const shown = await deskShown(driver);
  same(shown.rows.length, cliRows.length, 'desk: a row per request found');
  const expected = await cellsOf(driver, cliRows);
  const key = (cells) => cells.origin;
  const byOrigin = new Map(expected.map((c) => [key(c), c]));
  for (const row of shown.rows) {
    same(JSON.stringify(row), JSON.stringify(byOrigin.get(key(row))), `desk: the row of ${row.origin} as --json --group's`);
  }
  const machines = new Set(cliRows.map((r) => r.group)).size;
  check(machines > 1 && machines < cliRows.length, 'desk: the mix makes groups of more than one request: ' + machines);
  same(shown.count, `${cliRows.length} requests from ${machines} machines`, 'desk: the count of requests and machines');
  same(shown.csv, reader('--csv', '--', ...mix).out, 'desk: Export CSV is --csv');
  const exported = shown.json.split('\n').filter((l) => l !== '').map((l) => JSON.parse(l));
  const cliByOrigin = new Map(cliRows.map((r) => [r.origin, r]));
  same(exported.length, cliRows.length, 'desk: Export JSON holds every row shown');
  for (const row of exported) {
    same(JSON.stringify(row), JSON.stringify(cliByOrigin.get(row.origin)), `desk: the JSON of ${row.origin} is --json --group's`);
  }
  // The origin as the command line writes it, mail fields and the attachment's path.
  check(cliRows.some((r) => /^two\.eml > .*ZEMRequest\.qrx; From: Bea Here <bea@example\.org>; .*Message-ID: two@example\.org$/.test(r.origin)),
    'desk: the mail\'s request carries its origin: ' + cliRows.map((r) => r.origin).join(' | '));

  // Each request's listing: the command line's on the same file, origin lines included.
  await layOutAll(driver);
  const articles = await shownRequests(driver);
  const listings = reader('--', ...mix).out.split('\n\n').map((b) => b.replace(/\n$/, ''));
  const requestArticles = articles.filter((a) => !a.error && a.rows.length);
  same(requestArticles.length, cliRows.length, 'desk: an article per request');
  for (const a of requestArticles) {
    const text = a.rows.map((r) => r[0] + ': ' + r[1]).join('\n');
    check(listings.includes(text), `desk: ${a.name}: the listing is the command line's\n${text}\n--- command line:\n${listings.join('\n\n')}`);
  }
  check(requestArticles.some((a) => a.rows.some((r) => r[0] === 'from')) &&
    requestArticles.some((a) => a.rows.some((r) => r[0] === 'member')), 'desk: origin lines (from, member) are shown');
  const skippedShown = await driver.executeScript("return document.querySelectorAll('#results article p.skipped').length");
  same(skippedShown, cliSkipped.length, 'desk: the text attachment is shown as skipped');

  // Filter, by keyboard: the rows that hold the text, as --csv --filter.
  const filterBox = await driver.findElement({ id: 'tv-desk-filter' });
  await filterBox.sendKeys('cyd');
  let filtered = await deskShown(driver);
  same(filtered.csv, reader('--csv', '--filter', 'cyd', '--', ...mix).out, 'desk: the filter, as --filter cyd');
  same(filtered.rows.length, 2, 'desk: the filter keeps the mailbox\'s two requests');
  check(/ shown, of 7$/.test(filtered.count), 'desk: the count says how many are shown: ' + filtered.count);
  await filterBox.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
  // Sort by name, by keyboard: Enter on the heading's button, then again for descending.
  const nameSort = await driver.findElement({ css: 'button.tv-desk-sort[data-key="name"]' });
  await nameSort.sendKeys(Key.ENTER);
  let sorted = await deskShown(driver);
  same(sorted.csv, reader('--csv', '--sort', 'name', '--', ...mix).out, 'desk: sorted by name, as --sort name');
  same(await driver.executeScript('return document.querySelector(\'th[data-key="name"]\').getAttribute("aria-sort")'),
    'ascending', 'desk: the heading says how it sorts');
  const ascending = sorted.rows.map((r) => r.name);
  await nameSort.sendKeys(Key.ENTER);
  sorted = await deskShown(driver);
  same(JSON.stringify(sorted.rows.map((r) => r.name)), JSON.stringify(ascending.slice().reverse()),
    'desk: a second press sorts descending');

  // Keyboard: every control of the desk is in the tab order; Enter on a row's Listing
  // focuses its article; Enter on Compare compares it with each other of its group.
  const untabbable = await driver.executeScript(`
    return Array.from(document.querySelectorAll('#desk button, #desk input, #desk a, #history button, #history input, #history a'))
      .filter(function (e) { return e.tabIndex < 0 || (e.tagName === 'A' && !e.hasAttribute('href') && e.id !== 'tv-history-export'); })
      .map(function (e) { return e.id || e.className; });`);
  same(untabbable.join(' '), '', 'desk: every control is reached by Tab');
  const open = await driver.findElement({ css: '#tv-desk-table tbody tr button.tv-desk-open' });
  await open.sendKeys(Key.ENTER);
  const focused = await driver.executeScript(`var e = document.activeElement;
    return e && e.tagName === 'H2' && e.closest('article') ? e.textContent : null;`);
  check(focused !== null, 'desk: Listing focuses the request\'s article');
  const groupCompare = await driver.findElement({ css: '#tv-desk-table tbody tr:has(button.tv-desk-compare) button.tv-desk-compare' });
  const rowOrigin = await driver.executeScript('return arguments[0].closest("tr").querySelector(\'[data-key="origin"]\').textContent', groupCompare);
  await groupCompare.sendKeys(Key.ENTER);
  const compared = await driver.executeScript(`
    return Array.from(document.querySelectorAll('#comparison section.group-comparison')).map(function (s) {
      return { verdict: s.querySelector('p.verdict').textContent, json: s.querySelector('pre.json').textContent }; });`);
  const row = cliByOrigin.get(rowOrigin);
  const mates = cliRows.filter((r) => r.group === row.group && r !== row);
  same(compared.length, mates.length, 'desk: Compare shows one comparison per other request of the group');
  for (const c of compared) {
    const j = JSON.parse(c.json);
    check(c.verdict.startsWith('same machine'),
      'desk: requests of one group compare as the same machine: ' + c.verdict);
    check(j.old && j.new, 'desk: the comparison\'s JSON names OLD and NEW');
  }

  // The print layout: the table within the page's width, the controls left out.
  await driver.sendDevToolsCommand('Emulation.setEmulatedMedia', { media: 'print' });
  const printed = await driver.executeScript(`
    var table = document.getElementById('tv-desk-table');
    var hidden = function (sel) { var e = document.querySelector(sel); return !e || getComputedStyle(e).display === 'none'; };
    return { fits: table.scrollWidth <= document.querySelector('main').clientWidth + 1, rows: table.querySelectorAll('tbody tr').length,
             controls: ['#drop', '#history', '.tv-desk-tools', '#results button.save'].filter(function (s) { return !hidden(s); }) };`);
  await driver.sendDevToolsCommand('Emulation.setEmulatedMedia', { media: '' });
  check(printed.fits, 'print: the table fits the page\'s width');
  same(printed.rows, cliRows.length, 'print: every row is printed');
  same(printed.controls.join(' '), '', 'print: no control is printed');

  // Accessibility, with the table, a comparison and the history's controls shown.
  const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  await driver.executeScript(axeSource);
  const audit = await driver.executeAsyncScript(`
    var done = arguments[arguments.length - 1];
    axe.run(document, { resultTypes: ['violations'] }).then(function (r) {
      done(r.violations.map(function (v) { return v.id + ': ' + v.help + ' (' + v.nodes.length + ')'; }));
    }, function (e) { done(['axe failed: ' + e]); });`);
  same(audit.join('\n'), '', 'desk: axe-core finds no violation');

  // The history: off by default; on, it says of each request whether its machine asked
  // before; off, nothing is said; forgotten, it starts again; imported, it knows again.
  same(await driver.executeScript("return document.getElementById('tv-history-on').checked"), false, 'history: off by default');
  same(Object.values(await verdicts(driver)).filter((v) => v !== null).length, 0, 'history: off, no verdict shown');
  await historyNext(driver);
  await driver.findElement({ id: 'tv-history-on' }).sendKeys(Key.SPACE);
  const on = await verdicts(driver);
  same(on['desk-1.qrx'], 'History: new machine', 'history: the first request of its machine is a new machine');
  const second = Object.keys(on).find((n) => /^two\.eml > .*ZEMRequest\.qrx$/.test(n));
  check(/^History: same machine as 1 earlier request \(\d{4}-[^,]*, Ada Here, This Machine\)/.test(on[second] || ''),
    'history: the second request of that machine names the first: ' + on[second]);
  same(Object.values(on).filter((v) => v !== null).length, cliRows.length, 'history: a verdict per request');
  const exportCsv = await driver.executeScript(`var a = document.getElementById('tv-history-export');
    return decodeURIComponent(a.getAttribute('href').split(',').slice(1).join(','));`);
  check(exportCsv.split('\n').filter((l) => l !== '').length > cliRows.length, 'history: the export holds a line per request and its heading');
  // Read again with the history on: the same bytes are the request recorded before, of
  // which no earlier one is known.
  await openPage(driver, page);
  const historyOn = () => driver.executeScript("return document.getElementById('tv-history-on').checked");
  await driver.wait(historyOn, 10000).catch(() => {});
  same(await historyOn(), true, 'history: the choice is kept');
  await dropFiles(driver, [['desk-1.qrx', fs.readFileSync(path.join(fixtures, 'desk-1.qrx'))]], 1);
  same((await verdicts(driver))['desk-1.qrx'], 'History: new machine', 'history: the same bytes again are the same request, no earlier one');
  await historyNext(driver);
  await driver.findElement({ id: 'tv-history-on' }).sendKeys(Key.SPACE);
  same((await verdicts(driver))['desk-1.qrx'], null, 'history: turned off, no verdict');
  await driver.findElement({ id: 'tv-history-forget' }).sendKeys(Key.ENTER);
  await driver.wait(async () => /forgotten/.test(await driver.executeScript("return document.getElementById('tv-history-note').textContent")), 10000);
  await openPage(driver, page);
  same(await driver.executeScript("return document.getElementById('tv-history-on').checked"), false, 'history: forgotten, it is off');
  await historyNext(driver);
  await driver.findElement({ id: 'tv-history-on' }).sendKeys(Key.SPACE);
  await verdicts(driver);
  await dropFiles(driver, [['here-2.qrx', fs.readFileSync(path.join(fixtures, 'here-2.qrx'))]], 1);
  same((await verdicts(driver))['here-2.qrx'], 'History: new machine', 'history: forgotten, nothing earlier is known');
  // The export of before imported: the first machine is known again.
  fs.writeFileSync(path.join(fixtures, 'history.csv'), exportCsv);
  await driver.findElement({ id: 'tv-history-import' }).sendKeys(path.join(fixtures, 'history.csv'));
  await driver.wait(async () => /imported/.test(await driver.executeScript("return document.getElementById('tv-history-note').textContent")), 10000);
  await dropFiles(driver, [['desk-1.qrx', fs.readFileSync(path.join(fixtures, 'desk-1.qrx'))]], 2);
  check(/^History: same machine as \d+ earlier request/.test((await verdicts(driver))['desk-1.qrx'] || ''),
    'history: imported, the machine is known: ' + (await verdicts(driver))['desk-1.qrx']);
  await driver.findElement({ id: 'tv-history-forget' }).sendKeys(Key.ENTER);
}


async function main() {
  // Requests written here by talvenor-request, beside the fixtures.
  for (const [file, name] of [['here-1.qrx', 'Ada Here'], ['here-2.qrx', 'Bea Here']]) {
    execFileSync(path.join(binDir, 'talvenor-request'), ['--name', name, '--company', 'This Machine', '-q', '-o', path.join(fixtures, file)]);
  }
  const pairs = JSON.parse(fs.readFileSync(path.join(fixtures, 'pairs.json'), 'utf8'));
  // Names beginning with "-", which a command line would take for options.
  fs.copyFileSync(path.join(fixtures, 'adapter-replaced-old.qrx'), path.join(fixtures, '-old.qrx'));
  fs.copyFileSync(path.join(fixtures, 'adapter-replaced-new.qrx'), path.join(fixtures, '-new.qrx'));
  const names = ['here-1.qrx', 'here-2.qrx', 'texts.qrx', 'other-key.qrx', 'not-a-request.qrx', 'truncated.qrx',
    'left-over.qrx', 'too-large.qrx', 'empty-elements.qrx', '-old.qrx', '-new.qrx'];
  for (const pair of pairs) names.push(pair.old, pair.new);

  const browser = await startBrowser(found);
  const driver = browser.driver;
  try {
    // The log of requests starts empty, at a blank page: what follows is the page's.
    await driver.get('about:blank');
    await driver.manage().logs().get('performance');
    await openPage(driver, page);
    // The copy button hands its text to the clipboard; the test keeps what it got.
    await driver.executeScript('navigator.clipboard.writeText = function (t) { window.copied = t; return Promise.resolve(); };');
    await driver.executeScript(keepSaves);
    await pickFiles(driver, names.map((n) => path.join(fixtures, n)), names.length);
    await layOutAll(driver);

    const shown = await shownRequests(driver);
    same(shown.length, names.length, 'one entry per file');
    let fields = 0;
    for (let i = 0; i < names.length && i < shown.length; i++) {
      const name = names[i];
      const entry = shown[i];
      same(entry.name, name, `entry ${i + 1} names its file`);
      const json = reader('--json', '--', name);
      const text = reader('--', name);
      same(entry.json + '\n', json.out, `${name}: the JSON shown is talvenor-read --json's line`);
      same(entry.saved, json.out, `${name}: the JSON saved is talvenor-read --json's output`);
      same(entry.saveName, name + '.json', `${name}: the JSON is saved under the request's name`);
      // 3: the record loaded and is shown, with its doubtful items as rows.
      if (json.status !== 0 && json.status !== 3) {
        same(entry.error, json.err.replace(/\n$/, ''), `${name}: the error text is the command line's`);
        same(entry.rows.length, 0, `${name}: no table for a file that failed`);
        continue;
      }
      same(entry.error, null, `${name}: no error`);
      same(entry.rows.map((r) => r[0] + ': ' + r[1]).join('\n') + '\n', text.out, `${name}: the table is the listing`);
      const record = JSON.parse(json.out);
      // Each note line shows the next of the record's notes.
      let note = 0;
      for (const [label, value] of entry.rows) {
        const expected = label === 'note' ? (record.notes || [])[note++] : member(record, label);
        check(expected !== undefined, `${name}: the field "${label}" is one of the record's`);
        const displayed = value.startsWith('"') ? JSON.parse(value) : Number(value);
        same(displayed, expected, `${name}: field "${label}" against talvenor-read --json`);
        fields++;
      }
    }
    console.log(`checked ${fields} displayed fields of ${names.length} files`);
    check(fields > 100, 'the fields were found and checked');
    const errors = shown.filter((e) => e.error).map((e) => e.name).sort();
    same(errors.join(' '), 'empty-elements.qrx left-over.qrx not-a-request.qrx other-key.qrx too-large.qrx truncated.qrx',
      'exactly the bad files fail');
    // Bytes of no request, or of another key, are named so; a request cut off says so.
    const errorOf = (name) => (shown.find((e) => e.name === name) || {}).error;
    for (const name of ['not-a-request.qrx', 'other-key.qrx']) {
      same(errorOf(name), 'talvenor-read: ' + name + ': not a request file, or made with another request key',
        `${name}: the maker's words`);
    }
    same(errorOf('truncated.qrx'), 'talvenor-read: An attempt was made to access truncated.qrx past its end.',
      'truncated.qrx: cut off');
    // The reader's memory bound holds in the page: a request of a megabyte of empty
    // lines is refused, as the command line refuses it.
    same(errorOf('empty-elements.qrx'), 'talvenor-read: empty-elements.qrx cannot be read: holding and printing its ' +
      'record would take more memory than the reader allows for a file of its size', 'empty-elements.qrx: the memory bound');
    const bounded = reader('--json', 'empty-elements.qrx');
    same(bounded.status, 1, 'empty-elements.qrx: the command line refuses it');

    // Copy: the first request's JSON as talvenor-read --json prints it.
    await driver.executeScript("document.querySelector('#results article button.copy').click();");
    same(await driver.executeScript('return window.copied'), reader('--json', names[0]).out, 'Copy JSON copies the printed JSON');

    // Comparisons: the two ticked, the higher OLD, as --compare OLD NEW.
    const comparisons = [...pairs.map((p) => [p.old, p.new, p.verdict, p.status]),
      ['here-1.qrx', 'here-2.qrx', 'same machine', 0], ['here-1.qrx', 'different-machine-new.qrx', null, 5]];
    for (const [oldName, newName, verdict, status] of comparisons) {
      const result = await compareShown(driver, [oldName, newName]);
      const what = `compare ${oldName} ${newName}`;
      check(result.enabled, `${what}: Compare is enabled with two ticked`);
      const text = reader('--compare', oldName, newName);
      const json = reader('--compare', oldName, newName, '--json');
      same(text.status, status, `${what}: talvenor-read's status`);
      if (verdict !== null) same(result.verdict, verdict, `${what}: the verdict`);
      same('verdict: ' + result.verdict + '\n', text.out.slice(text.out.lastIndexOf('verdict: ')), `${what}: the page's verdict is the command line's`);
      same(result.status, String(status), `${what}: the status shown`);
      same(result.rows.join('\n') + '\n', text.out, `${what}: the table is the listing of --compare`);
      same(result.json + '\n', json.out, `${what}: the JSON is --compare --json's`);
    }

    // Grouping through the page's reader calls, as talvenor-read --json --group groups.
    const grouped = names.filter((n) => !['too-large.qrx', 'empty-elements.qrx'].includes(n));
    // As JSON text: a lone surrogate in a cell cannot cross WebDriver as a string.
    const groups = JSON.parse(await driver.executeScript(`
      var reader = window.talvenorReader;
      var answers = arguments[0].map(function (f) {
        return reader.read(f[0], Uint8Array.from(atob(f[1]), function (c) { return c.charCodeAt(0); }));
      });
      var ids = answers.filter(function (a) { return a.id !== null; }).map(function (a) { return a.id; });
      var rows = reader.group(ids);
      ids.forEach(function (id) { reader.forget(id); });
      return JSON.stringify(rows);`, grouped.map((n) => [n, fs.readFileSync(path.join(fixtures, n)).toString('base64')])));
    const cliRows = reader('--json', '--group', '--', ...grouped).out.split('\n').filter((l) => l !== '')
      .map((l) => JSON.parse(l)).filter((r) => !('error' in r));
    same(groups.length, cliRows.length, 'grouping: a row for each request read');
    check(new Set(cliRows.map((r) => r.group)).size > 1, 'grouping: the fixtures make more than one group');
    groups.forEach((row, i) => {
      const cli = cliRows[i] || {};
      same(row.group, cli.group, `grouping ${cli.file}: the group of --json --group`);
      same(JSON.stringify(row.group_changed), JSON.stringify(cli.group_changed), `grouping ${cli.file}: the items changed in its group`);
      same(row.cells.name, cli.name, `grouping ${cli.file}: the name cell`);
      same(row.cells.group, String(cli.group), `grouping ${cli.file}: the group cell`);
    });

    // A dropped key setting reads what it made; the built-in key did not.
    await driver.executeScript(`
      function file(name, b64) {
        var bytes = Uint8Array.from(atob(b64), function (c) { return c.charCodeAt(0); });
        return new File([bytes], name);
      }
      var transfer = new DataTransfer();
      transfer.items.add(file('other.key', arguments[0]));
      transfer.items.add(file('other-key.qrx', arguments[1]));
      var drop = document.getElementById('drop');
      drop.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      drop.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));`,
    fs.readFileSync(path.join(fixtures, 'other.key')).toString('base64'),
    fs.readFileSync(path.join(fixtures, 'other-key.qrx')).toString('base64'));
    await driver.wait(async () => (await driver.executeScript('return document.body.getAttribute("data-requests")')) === String(names.length + 1), 10000);
    const keyState = await driver.executeScript("return document.getElementById('keystate').textContent");
    check(/^from other\.key /.test(keyState), 'the dropped key setting is named: ' + keyState);
    await layOutAll(driver);
    const last = await driver.executeScript(`
      var a = document.querySelector('#results article:last-of-type');
      return { error: a.querySelector('.error') && a.querySelector('.error').textContent, json: a.querySelector('pre.json').textContent };`);
    const withKey = reader('--key', 'other.key', '--json', 'other-key.qrx');
    same(withKey.status, 0, 'the other key reads its request on the command line');
    same(last.error, null, 'the dropped key reads its request in the page');
    same(last.json + '\n', withKey.out, 'other-key.qrx with the dropped key: the JSON of --key other.key');
    // The requests read before are read again with the dropped key.
    const firstError = () => driver.executeScript(
      "var e = document.querySelector('#results article').querySelector('.error'); return e && e.textContent;");
    same(await firstError(), reader('--key', 'other.key', '--', names[0]).err.replace(/\n$/, ''),
      `${names[0]}, read before the key was dropped, is read again with it`);

    // A key setting that is no key: the command line's message, for each request.
    await driver.executeScript(`
      var transfer = new DataTransfer();
      transfer.items.add(new File(['not a key'], 'broken.key'));
      transfer.items.add(new File([Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); })], 'here-1.qrx'));
      document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));`,
    fs.readFileSync(path.join(fixtures, 'here-1.qrx')).toString('base64'));
    await driver.wait(async () => (await driver.executeScript('return document.body.getAttribute("data-requests")')) === String(names.length + 2), 10000);
    fs.writeFileSync(path.join(fixtures, 'broken.key'), 'not a key');
    const broken = reader('--key', 'broken.key', '--json', 'here-1.qrx');
    same(broken.status, 2, 'a broken key setting gives status 2 on the command line');
    same(await driver.executeScript("return document.querySelector('#results article:last-of-type .error').textContent"),
      broken.err.replace(/\n$/, ''), 'a broken key setting: the command line\'s message');
    same(await firstError(), broken.err.replace(/\n$/, ''), 'a broken key setting: every request read before says so too');

    // The built-in key chosen again: every request read again with it.
    same(await driver.executeScript("return document.getElementById('builtinkey').disabled"), false,
      'with a dropped key the built-in one can be chosen');
    await driver.executeScript("document.getElementById('builtinkey').click();");
    same(await driver.executeScript("return document.getElementById('keystate').textContent"), 'built in (res/request.key)',
      'the built-in key is named as the one in force');
    same(await driver.executeScript("return document.getElementById('builtinkey').disabled"), true,
      'with the built-in key in force there is nothing to choose');
    await layOutAll(driver);
    const again = await shownRequests(driver);
    same(again.length, names.length + 2, 'every request is still shown');
    same(again[0].error, null, `${names[0]}: read again with the built-in key`);
    same(again[0].json + '\n', reader('--json', names[0]).out, `${names[0]}: the built-in key's JSON again`);
    same(again[names.length].error, reader('--', 'other-key.qrx').err.replace(/\n$/, ''),
      'other-key.qrx: the built-in key fails it again as the command line does');
    same(again[names.length + 1].json + '\n', reader('--json', 'here-1.qrx').out,
      'here-1.qrx, dropped with the broken key, reads with the built-in key');

    // Nothing left the page: the performance log holds the page's own load alone, and
    // nothing broke the Content-Security-Policy.
    const pageUrl = 'file://' + path.resolve(page);
    const requests = (await driver.manage().logs().get('performance'))
      .map((e) => JSON.parse(e.message).message)
      .filter((m) => m.method === 'Network.requestWillBeSent')
      .map((m) => m.params.request.url);
    same(requests.filter((u) => u !== pageUrl).join(' '), '', 'no network request beside the page itself');
    check(requests.includes(pageUrl), 'the network log saw the page load (so it records requests)');
    const console_ = (await driver.manage().logs().get('browser')).map((e) => e.message);
    same(console_.filter((m) => /Content Security Policy|Refused/.test(m)).join('\n'), '', 'no Content-Security-Policy violation');
    const policy = await driver.executeScript(
      'return document.querySelector(\'meta[http-equiv="Content-Security-Policy"]\').content');
    check(/connect-src 'none'/.test(policy) && /default-src 'none'/.test(policy), 'the policy forbids every connection: ' + policy);

    // Accessibility: axe-core over the page as it stands, tables and comparison shown.
    const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
    await driver.executeScript(axeSource);
    const audit = await driver.executeAsyncScript(`
      var done = arguments[arguments.length - 1];
      axe.run(document, { resultTypes: ['violations'] }).then(function (r) {
        done(r.violations.map(function (v) { return v.id + ': ' + v.help + ' (' + v.nodes.length + ')'; }));
      }, function (e) { done(['axe failed: ' + e]); });`);
    same(audit.join('\n'), '', 'axe-core finds no violation');
    // Keyboard: the file button is reached by Tab.
    const reached = await driver.executeScript(`
      return Array.from(document.querySelectorAll('input, button')).filter(function (e) {
        return e.tabIndex >= 0 && !e.disabled; }).map(function (e) { return e.id; }).indexOf('files') >= 0;`);
    check(reached, 'the file button is in the tab order');

    // A second pick of two: those two are ticked and compared, and no box of the first
    // stays ticked.
    await openPage(driver, page);
    await driver.executeScript(keepSaves);
    await pickFiles(driver, ['here-1.qrx', 'here-2.qrx'].map((n) => path.join(fixtures, n)), 2);
    await pickFiles(driver, ['adapter-replaced-old.qrx', 'adapter-replaced-new.qrx'].map((n) => path.join(fixtures, n)), 4);
    const ticks = (await shownRequests(driver)).map((e) => e.ticked);
    same(ticks.join(' '), 'false false true true', 'after a second pick only its two requests are ticked');
    const pressed = await driver.executeScript(`
      document.getElementById('compare').click();
      return document.querySelector('#comparison pre.json').textContent;`);
    same(pressed + '\n', reader('--compare', 'adapter-replaced-old.qrx', 'adapter-replaced-new.qrx', '--json').out,
      'Compare compares the two ticked');

    // Names beginning with "-": compared as any other (the command line needs ./ for them).
    await pickFiles(driver, ['-old.qrx', '-new.qrx'].map((n) => path.join(fixtures, n)), 6);
    const dashed = await compareShown(driver, ['-old.qrx', '-new.qrx']);
    const dashedText = reader('--compare', './-old.qrx', './-new.qrx');
    check(dashed.enabled, 'compare -old.qrx -new.qrx: Compare is enabled with two ticked');
    same(dashed.rows.slice(0, 2).join('\n'), 'old: "-old.qrx"\nnew: "-new.qrx"', 'compare -old.qrx -new.qrx: the files by name');
    same(dashed.rows.slice(2).join('\n') + '\n', dashedText.out.split('\n').slice(2).join('\n'),
      'compare -old.qrx -new.qrx: the table is the listing of --compare');
    const dashedJson = JSON.parse(reader('--compare', './-old.qrx', './-new.qrx', '--json').out);
    dashedJson.old.file = '-old.qrx';
    dashedJson.new.file = '-new.qrx';
    same(JSON.stringify(JSON.parse(dashed.json)), JSON.stringify(dashedJson), 'compare -old.qrx -new.qrx: the JSON of --compare');

    // Requests of one name: told apart by name and company, else by their place; saved
    // under names of their own; no folder of any kind shown.
    const zem = [['a', 'here-1.qrx'], ['b', 'here-2.qrx'], ['c', 'here-1.qrx']].map(([dir, from]) => {
      fs.mkdirSync(path.join(fixtures, dir), { recursive: true });
      fs.copyFileSync(path.join(fixtures, from), path.join(fixtures, dir, 'ZEMRequest.qrx'));
      return dir + '/ZEMRequest.qrx';
    });
    await openPage(driver, page);
    await driver.executeScript(keepSaves);
    await pickFiles(driver, zem.map((n) => path.join(fixtures, n)), 3);
    const zemShown = await shownRequests(driver);
    same(zemShown.map((e) => e.name).join(' | '),
      'ZEMRequest.qrx (request 1) | ZEMRequest.qrx ("Bea Here", "This Machine") | ZEMRequest.qrx (request 3)',
      'requests of one name: headed by what tells them apart');
    same(new Set(zemShown.map((e) => e.saveName)).size, 3, 'requests of one name: saved under names of their own: ' +
      zemShown.map((e) => e.saveName).join(' '));
    zemShown.forEach((e, i) => {
      const cli = JSON.parse(reader('--json', zem[i]).out);
      cli.file = 'ZEMRequest.qrx';
      same(JSON.stringify(JSON.parse(e.json)), JSON.stringify(cli), `${zem[i]}: the JSON of talvenor-read --json`);
      same(e.rows.slice(1).map((r) => r[0] + ': ' + r[1]).join('\n') + '\n',
        reader(zem[i]).out.split('\n').slice(1).join('\n'), `${zem[i]}: the table is the listing`);
    });
    const zemCompared = await compareShown(driver, [zemShown[0].name, zemShown[1].name]);
    same(zemCompared.rows.slice(0, 2).join('\n'), 'old: "ZEMRequest.qrx"\nnew: "ZEMRequest.qrx"', 'requests of one name compared: the files by name');
    same(zemCompared.rows.slice(2).join('\n') + '\n', reader('--compare', zem[0], zem[1]).out.split('\n').slice(2).join('\n'),
      'requests of one name compared: the listing of --compare');
    same(zemCompared.caption, `Comparison of ${zemShown[0].name} (OLD) and ${zemShown[1].name} (NEW)`,
      'requests of one name compared: each named as on the page');
    const pageText = await driver.executeScript("return document.querySelector('main').textContent");
    check(!/[a-c]\/ZEMRequest|old\/|new\/|\/w[0-9]/.test(pageText), 'no folder is shown: ' +
      (pageText.match(/.{0,20}\/.{0,20}/g) || []).slice(0, 5).join(' | '));

    // Keyboard: Save JSON is a button that Space presses.
    await driver.executeScript('window.saves = 0; window.saved = null;');
    const saveButton = await driver.findElement({ css: '#results article button.save' });
    same(await saveButton.getTagName(), 'button', 'Save JSON is a button');
    await saveButton.sendKeys(Key.SPACE);
    const spaced = await driver.executeScript('return { saves: window.saves, saved: window.saved };');
    same(spaced.saves, 1, 'Space on Save JSON saves once');
    same(spaced.saved && spaced.saved.name, zemShown[0].saveName, 'Space on Save JSON saves that request\'s JSON');
    same(spaced.saved && spaced.saved.text, zemShown[0].json + '\n', 'Space on Save JSON saves the JSON shown');

    await deskChecks(driver, page, fixtures, reader);

    // The screenshot: two requests and their comparison.
    await openPage(driver, page);
    await pickFiles(driver, ['adapter-replaced-old.qrx', 'adapter-replaced-new.qrx'].map((n) => path.join(fixtures, n)), 2);
    await driver.executeScript("document.getElementById('compare').click();");
    fs.writeFileSync(screenshot, Buffer.from(await driver.takeScreenshot(), 'base64'));
    console.log('screenshot: ' + screenshot);
  } finally {
    await browser.close();
  }
  if (failures) {
    console.log(`${failures} check(s) failed`);
    process.exit(1);
  }
  console.log('all checks passed');
}

main().catch((e) => {
  console.log('FAIL: ' + (e && e.stack || e));
  process.exit(1);
});
