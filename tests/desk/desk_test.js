'use strict';
// The desk's modules (page/desk/, bundled as the page will inline them) on a harness
// page under the page's own Content-Security-Policy, in headless Chromium, against
// the C++ side on the same inputs:
// - the intake: the same mails, mailboxes and archives give the same candidates, skipped
//   items and refusals, with the same origins and bytes, as the intake library;
// - the table: the rows of `talvenor-read --json --group`, exported, are the bytes of
//   `talvenor-read --csv` (sorted, filtered); keyboard, print layout, axe-core;
// - the history: off by default; the command line's CSV imported and exported again is
//   the same bytes, the same machines; what the page records, the history library
//   imports; forgetting leaves nothing;
// - nothing is sent anywhere; a screenshot of the table for the README.
// Usage: node desk_test.js SOURCE_DIR BIN_DIR DESK_DRIVER WORK_DIR SCREENSHOT
const assert = require('assert');
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const [source, binDir, deskDriver, work, screenshot] = process.argv.slice(2).map((p) => path.resolve(p));
const pageTest = path.join(source, 'tests', 'page');
const { findBrowser, startBrowser } = require(path.join(pageTest, 'browser.js'));
const { writeMailFixtures } = require('./mail_fixtures.js');
const fflate = require(path.join(source, 'page', 'desk', 'node_modules', 'fflate'));

const found = findBrowser();
if (found.missing) {
  const required = process.env.TALVENOR_REQUIRE_BROWSER === '1';
  console.log((required ? 'FAIL' : 'SKIP') + ': the desk test needs a browser: ' + found.missing);
  process.exit(required ? 1 : 77);
}

let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures++;
    console.log('FAIL: ' + what);
  }
}
// JSON with every object's members in the order of their names, so that the C++ side's
// order of members (its JSON library sorts them) is no difference.
function canonical(value) {
  return JSON.stringify(value, (key, v) => (v && typeof v === 'object' && !Array.isArray(v)
    ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, v[k]])) : v));
}
function same(actual, expected, what) {
  const a = canonical(actual);
  const e = canonical(expected);
  check(a === e, `${what}\n  page: ${a && a.slice(0, 2000)}\n  C++:  ${e && e.slice(0, 2000)}`);
}

// The harness: the page's CSP line as shell.html holds it, the bundle, the harness script.
function writeHarness() {
  const shell = fs.readFileSync(path.join(source, 'page', 'shell.html'), 'utf8');
  const csp = /<meta http-equiv="Content-Security-Policy"[^>]*>/.exec(shell)[0];
  const bundle = fs.readFileSync(path.join(work, 'talvenor-desk.js'), 'utf8');
  const harness = fs.readFileSync(path.join(__dirname, 'harness.js'), 'utf8');
  const page = `<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n${csp}\n` +
    '<title>Talvenor desk</title>\n</head>\n<body>\n<main>\n<h1>Requests</h1>\n' +
    '<label for="mails">Requests, mails, mailboxes or archives</label>\n<input type="file" id="mails" multiple>\n' +
    '<div id="history"></div>\n<div id="desk"></div>\n</main>\n' +
    `<script>\n${bundle}\n</script>\n<script>\n${harness}\n</script>\n</body>\n</html>\n`;
  const file = path.join(work, 'desk.html');
  fs.writeFileSync(file, page);
  return file;
}

function run(program, args, options = {}) {
  const r = spawnSync(program, args, Object.assign({ encoding: 'utf8', maxBuffer: 1 << 28 }, options));
  return { status: r.status, out: r.stdout, err: r.stderr };
}

async function intakeAgreement(driverRun, browser, small) {
  const { By } = require('selenium-webdriver');
  const driver = browser;
  const dir = path.join(work, 'mails');
  const names = writeMailFixtures(dir, fflate);
  if (small) {
    await driver.executeScript('window.useSmallLimits(); document.getElementById("mails").value = "";');
  }
  const cpp = run(driverRun, ['intake', ...(small ? ['--small'] : []), ...names.map((n) => path.join(dir, n))]);
  assert.strictEqual(cpp.status, 0, cpp.err);
  const expected = cpp.out.trim().split('\n').map((line) => JSON.parse(line));
  await driver.findElement(By.id('mails')).sendKeys(names.map((n) => path.join(dir, n)).join('\n'));
  await driver.wait(async () => driver.executeScript('return window.intakeResults !== null'), 120000);
  const page = JSON.parse(await driver.executeScript('return window.intakeResults'));
  same(page.map((p) => p.name), names, 'the page read every input');
  const kinds = new Set();
  for (let i = 0; i < names.length; i++) {
    const p = page[i] || { items: [] };
    same(p.failure || null, expected[i].failure, `${names[i]}: the failure`);
    same(p.items.map((x) => x.kind + ' ' + x.path + (x.cause ? ': ' + x.cause + ' ' + x.limit : '')),
      expected[i].items.map((x) => x.kind + ' ' + x.path + (x.cause ? ': ' + x.cause + ' ' + x.limit : '')),
      `${names[i]}${small ? ' (small bounds)' : ''}: the items`);
    same(p.items.map((x) => x.chain), expected[i].items.map((x) => x.chain), `${names[i]}${small ? ' (small bounds)' : ''}: the origins`);
    same(p.items.map((x) => x.bytes || null), expected[i].items.map((x) => x.bytes || null), `${names[i]}: the bytes`);
    for (const x of expected[i].items) kinds.add(x.kind + (x.cause ? ' ' + x.cause : ''));
  }
  // The fixtures reach every kind of outcome they are there for.
  const wanted = small ? ['request', 'inputTooLarge', 'refused nestedTooDeep', 'refused memberTooLarge',
    'refused expandsTooFar', 'refused tooManyMembers', 'refused archiveTooLarge', 'refused messageTooLarge']
    : ['request', 'skipped', 'refused nestedTooDeep', 'refused headerTooLarge', 'refused unterminated',
      'refused expandsTooFar', 'refused encryptedMember', 'refused damagedArchive'];
  for (let i = 0; i < names.length; i++) if (expected[i].failure) kinds.add(expected[i].failure.cause);
  for (const k of wanted) check(kinds.has(k), 'the C++ side gives ' + k + ' on the fixtures' + (small ? ' (small bounds)' : ''));
}

async function hrefText(driver, id) {
  const href = await driver.executeScript(`return document.getElementById(${JSON.stringify(id)}).getAttribute('href')`);
  const comma = href.indexOf(',');
  return decodeURIComponent(href.slice(comma + 1));
}

async function tableAgreement(driver) {
  const requests = path.join(work, 'requests');
  const files = fs.readdirSync(requests).filter((f) => f.endsWith('.qrx')).sort();
  const reader = (args) => run(path.join(binDir, 'talvenor-read'), [...args, ...files], { cwd: requests });
  const json = reader(['--json', '--group']);
  check(json.status === 0 || json.status === 3, 'talvenor-read --json --group: ' + json.err);
  const rows = json.out.trim().split('\n').map((line) => JSON.parse(line));
  // The command line's own JSON text, parsed in the page: a lone surrogate stays an
  // escape on the way.
  await driver.executeScript("window.desk.setRows(arguments[0].trim().split('\\n').map(function (l) { return JSON.parse(l); }))",
    json.out);
  const machines = new Set(rows.map((r) => r.group)).size;
  const count = await driver.executeScript("return document.getElementById('tv-desk-count').textContent");
  same(count, `${rows.length} requests from ${machines} machines`, 'the count of requests and machines');
  check(machines >= 3 && machines < rows.length, 'the rows hold machines of several requests and of one');

  for (const [args, sort, descending, filter] of [[[], 'group', false, ''], [['--sort', 'name'], 'name', false, ''],
    [['--sort', 'memory'], 'memory', false, ''], [['--sort', 'company', '--filter', 'LINDQVIST'], 'company', false,
      'LINDQVIST'], [['--filter', 'müller'], 'group', false, 'müller']]) {
    const csv = reader(['--csv', ...args]);
    await driver.executeScript('window.desk.filter(arguments[0]); window.desk.sortBy(arguments[1], arguments[2])',
      filter, sort, descending);
    same(await hrefText(driver, 'tv-desk-csv'), csv.out, `the exported CSV is talvenor-read --csv ${args.join(' ')}`);
  }
  const shownJson = await hrefText(driver, 'tv-desk-json');
  const shown = shownJson.trim().split('\n').map((line) => JSON.parse(line));
  same(shown.map((r) => r.file), rows.filter((r) => /m[uü]ller/i.test(r.name + r.company)).map((r) => r.file),
    'the exported JSON is the rows shown');
  await driver.executeScript("window.desk.filter(''); window.desk.sortBy('group')");
  return rows;
}

// Tab through the page: every control is reached, and works from the keyboard.
async function keyboard(driver, rows) {
  const { Key } = require('selenium-webdriver');
  await driver.executeScript('document.activeElement && document.activeElement.blur(); window.scrollTo(0, 0)');
  const reached = [];
  for (let i = 0; i < 80; i++) {
    await driver.actions().sendKeys(Key.TAB).perform();
    // As JSON text: a label may hold a lone surrogate, which the driver's protocol cannot carry.
    const id = JSON.parse(await driver.executeScript(
      "var e = document.activeElement; return JSON.stringify(e.id || (e.className + ':' + (e.getAttribute('data-key') || e.getAttribute('aria-label') || '')))"));
    reached.push(id);
  }
  for (const id of ['tv-desk-filter', 'tv-desk-csv', 'tv-desk-json', 'tv-history-on', 'tv-history-forget',
    'tv-history-import']) {
    check(reached.includes(id), 'Tab reaches ' + id);
  }
  for (const key of ['group', 'name', 'memory', 'notes']) check(reached.includes('tv-desk-sort:' + key), 'Tab reaches the sort of ' + key);
  check(reached.filter((r) => r.startsWith('tv-desk-open:')).length >= 3, 'Tab reaches the rows\' listings');
  check(reached.some((r) => r.startsWith('tv-desk-compare:')), 'Tab reaches a comparison');

  // The filter, typed; a sort and a listing, pressed with Enter; a comparison with Space.
  const focus = async (css) => driver.executeScript(`document.querySelector(${JSON.stringify(css)}).focus()`);
  await focus('#tv-desk-filter');
  await driver.actions().sendKeys('lindqvist').perform();
  const count = await driver.executeScript("return document.getElementById('tv-desk-count').textContent");
  same(count, `3 requests from 1 machine shown, of ${rows.length}`, 'the filter typed');
  await focus('#tv-desk-filter');
  await driver.actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).sendKeys(Key.BACK_SPACE).perform();
  await focus('th[data-key=name] button');
  await driver.actions().sendKeys(Key.ENTER).perform();
  same(await driver.executeScript("return document.querySelector('th[data-key=name]').getAttribute('aria-sort')"),
    'ascending', 'Enter sorts by name');
  await driver.actions().sendKeys(Key.ENTER).perform();
  same(await driver.executeScript("return document.querySelector('th[data-key=name]').getAttribute('aria-sort')"),
    'descending', 'Enter again sorts by name the other way');
  await focus('th[data-key=group] button');
  await driver.actions().sendKeys(Key.ENTER).perform();
  await focus('tbody tr .tv-desk-open');
  await driver.actions().sendKeys(Key.ENTER).perform();
  await focus('tbody tr .tv-desk-compare');
  await driver.actions().sendKeys(Key.SPACE).perform();
  const events = await driver.executeScript('return window.deskEvents');
  const first = rows.filter((r) => r.group === 1);
  same(events, [{ open: first[0].file }, { compare: first[0].file, with: first.slice(1).map((r) => r.file) }],
    'the listing and the comparison of the first row, from the keyboard');
}

async function accessibility(driver, what) {
  const axe = fs.readFileSync(path.join(pageTest, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
  await driver.executeScript(axe);
  const result = await driver.executeAsyncScript(
    'var done = arguments[arguments.length - 1]; axe.run(document).then(function (r) { done(JSON.stringify(r.violations.map(function (v) { return v.id + ": " + v.nodes.map(function (n) { return n.target.join(" "); }).join(", "); }))); }, function (e) { done(JSON.stringify(["axe failed: " + e])); });');
  same(JSON.parse(result), [], 'axe-core finds no violation ' + what);
}

async function printLayout(driver) {
  // A4 at 96 pixels an inch, less the margins.
  await driver.manage().window().setRect({ width: 720, height: 1000 });
  await driver.sendDevToolsCommand('Emulation.setEmulatedMedia', { media: 'print' });
  const layout = JSON.parse(await driver.executeScript(
    "var t = document.getElementById('tv-desk-table'); return JSON.stringify({ right: t.getBoundingClientRect().right," +
    " width: document.documentElement.clientWidth, scroll: document.documentElement.scrollWidth," +
    " tools: getComputedStyle(document.querySelector('.tv-desk-tools')).display," +
    " actions: getComputedStyle(document.querySelector('.tv-desk-actions')).display })"));
  check(layout.right <= layout.width && layout.scroll <= layout.width,
    'printed, the table fits the page width: ' + JSON.stringify(layout));
  same([layout.tools, layout.actions], ['none', 'none'], 'printed, the controls are left out');
  await driver.sendDevToolsCommand('Emulation.setEmulatedMedia', { media: '' });
  await driver.manage().window().setRect({ width: 1280, height: 900 });
}

async function historyAgreement(driver, rows) {
  const { By } = require('selenium-webdriver');
  const databases = () => driver.executeAsyncScript(
    "var done = arguments[0]; indexedDB.databases().then(function (d) { done(d.map(function (x) { return x.name; })); });");
  same(await driver.executeScript("return document.getElementById('tv-history-on').checked"), false,
    'the history is off at first');
  same(await databases(), [], 'nothing is stored before the history is turned on');

  // The command line's history, imported and exported: the same bytes.
  const cliCsv = fs.readFileSync(path.join(work, 'cli-history.csv'), 'utf8');
  await driver.findElement(By.id('tv-history-import')).sendKeys(path.join(work, 'cli-history.csv'));
  await driver.wait(async () => /imported/.test(await driver.executeScript(
    "return document.getElementById('tv-history-note').textContent")), 30000);
  same(await driver.executeScript("return document.getElementById('tv-history-on').checked"), true,
    'importing turns the history on');
  const pageCsv = () => driver.executeAsyncScript(
    'var done = arguments[0]; window.historyControls.history().exportCsv().then(done, function (e) { done("failed: " + e); });');
  same(await pageCsv(), cliCsv, "the command line's history, imported and exported again, is the same CSV");
  const roundTrip = await driver.executeScript(
    `var D = window.TalvenorDesk, bad = [];
     arguments[0].split('\\r\\n').slice(1).forEach(function (line) {
       var m = /,([0-9a-f]+),([0-9a-f]+)$/.exec(line); if (!m) return;
       var bytes = new Uint8Array(m[2].match(/../g).map(function (h) { return parseInt(h, 16); }));
       if (D.hex(D.recordBytes(D.recordOfBytes(bytes))) !== m[2]) bad.push(m[2]);
     });
     return bad;`, cliCsv);
  same(roundTrip, [], "every record's stored form read and written again by the page is its bytes");

  // Each request's machine, by the page and by the history library.
  const machines = async (csvText) => {
    const file = path.join(work, 'machines.csv');
    fs.writeFileSync(file, csvText);
    const r = run(deskDriver, ['history-machines', file]);
    assert.strictEqual(r.status, 0, r.err);
    return JSON.parse(r.out);
  };
  const pageMachines = () => driver.executeAsyncScript(
    `var done = arguments[0], h = window.historyControls.history();
     h.counts().then(async function (c) {
       var out = {};
       for (var id = 1; id <= c.requests; id++) {
         var m = await h.machineRequests(id);
         var self = m.find(function (r) { return r.id === id; });
         out[self.bytes] = m.map(function (r) { return r.bytes; });
       }
       done(JSON.stringify(out));
     }, function (e) { done('failed: ' + e); });`);
  same(JSON.parse(await pageMachines()), await machines(cliCsv), 'the machines of the imported history');

  // The table's requests recorded by the page, each checked against the earlier ones.
  const requests = path.join(work, 'requests');
  const entries = rows.map((row) => ({ bytes: fs.readFileSync(path.join(requests, row.file)).toString('hex'), record: row,
    origin: { file: row.file, attachment: '', mailFrom: 'Ann <ann@example.com>', mailDate: 'Tue, 5 Mar 2024', mailSubject: '=cmd|x', messageId: 'id@x' } }));
  const recorded = JSON.parse(await driver.executeAsyncScript(
    `var done = arguments[1], h = window.historyControls.history();
     var batch = JSON.parse(arguments[0]).map(function (e) {
       return { bytes: new Uint8Array(e.bytes.match(/../g).map(function (x) { return parseInt(x, 16); })), record: e.record, origin: e.origin };
     });
     h.record(batch).then(function (r) { return h.record(batch.slice(0, 1)).then(function (again) {
       done(JSON.stringify({ first: r.map(function (x, i) { return { id: x.id, firstSeen: x.firstSeen, earlier: x.earlier.map(function (e) { return e.id; }),
                                                                   verdict: window.TalvenorDesk.historyVerdict(batch[i].record, x.earlier) }; }),
                             again: again[0].firstSeen, againEarlier: again[0].earlier.length }));
     }); }, function (e) { done(JSON.stringify({ failed: String(e) })); });`, JSON.stringify(entries)));
  check(!recorded.failed, 'the page records the requests: ' + recorded.failed);
  if (!recorded.failed) {
    check(recorded.first.every((r) => r.firstSeen), 'each new request is new to the history');
    same(recorded.again, false, 'the same bytes again are the request known');
    const anna = rows.findIndex((r) => r.file === 'anna-2023.qrx');
    check(recorded.first[anna].earlier.length > 0, 'the first request of the chain finds the imported requests of its machine');
    const jorg = rows.findIndex((r) => r.file === 'jorg-reinstall.qrx');
    const jorgFirst = rows.findIndex((r) => r.file === 'jorg.qrx');
    const [older, newer] = [recorded.first[jorg], recorded.first[jorgFirst]].sort((a, b) => a.id - b.id);
    check(newer.earlier.includes(older.id), 'the re-installed machine finds its earlier request');
    const vm = recorded.first[rows.findIndex((r) => r.file === 'vm.qrx')];
    same(vm.earlier, [], 'a machine of its own finds no earlier request');
    same(vm.verdict, { text: 'new machine', earlier: [], changed: [] }, "the history's word on a new machine");
    // Recorded after anna-2023 in the same batch: its latest earlier request is that one.
    const anna2024 = recorded.first[rows.findIndex((r) => r.file === 'anna-2024.qrx')];
    same(anna2024.verdict.changed, ['adapter address text'], 'the items changed since the latest request of the machine');
    const n = anna2024.earlier.length;
    same([anna2024.verdict.text, anna2024.verdict.earlier.length],
      ['same machine as ' + n + (n === 1 ? ' earlier request' : ' earlier requests'), n], "the history's word on a known machine");
    same(anna2024.verdict.earlier[n - 1].name, 'Anna Lindqvist', 'the latest earlier request named');
  }
  // What the page recorded, the history library imports and exports as the same CSV.
  const withPage = await pageCsv();
  const inFile = path.join(work, 'page-history.csv');
  const outFile = path.join(work, 'page-history-again.csv');
  fs.writeFileSync(inFile, withPage);
  const imported = run(deskDriver, ['history-import', inFile, outFile]);
  check(imported.status === 0, "the history library imports the page's CSV: " + imported.err);
  if (imported.status === 0) same(fs.readFileSync(outFile, 'utf8'), withPage, "the page's history, through the history library, is the same CSV");
  same(JSON.parse(await pageMachines()), await machines(withPage), "the machines of the page's history");

  await accessibility(driver, 'with the history on');
  await driver.findElement(By.id('tv-history-forget')).click();
  await driver.wait(async () => /forgotten/.test(await driver.executeScript(
    "return document.getElementById('tv-history-note').textContent")), 30000);
  same(await databases(), [], 'forgetting everything leaves no database');
  same(await driver.executeScript("return [document.getElementById('tv-history-on').checked, localStorage.length]"),
    [false, 0], 'forgetting everything turns the history off and keeps no setting');
}

async function main() {
  const page = writeHarness();
  const browser = await startBrowser(found, 1280, 900);
  const d = browser.driver;
  try {
    await d.get('about:blank');
    await d.manage().logs().get('performance');
    await d.get('file://' + page);
    const { By, until } = require('selenium-webdriver');
    await d.wait(until.elementLocated(By.css('body[data-ready="1"]')), 30000);
    await intakeAgreement(deskDriver, d, false);
    await intakeAgreement(deskDriver, d, true);
    const rows = await tableAgreement(d);
    await accessibility(d, 'in the table');
    await keyboard(d, rows);
    await printLayout(d);
    await historyAgreement(d, rows);

    // The screenshot: the table of the requests as the maker sees it.
    await d.executeScript("window.desk.filter(''); window.desk.sortBy('group'); window.scrollTo(0, 0);" +
      "document.querySelector('label[for=mails]').parentNode.querySelectorAll('#mails, label[for=mails], #history').forEach(function (e) { e.hidden = true; });");
    await d.manage().window().setRect({ width: 1440, height: 900 });
    const height = await d.executeScript('return document.documentElement.scrollHeight');
    await d.sendDevToolsCommand('Emulation.setDeviceMetricsOverride',
      { width: 1440, height: Math.min(height + 16, 1600), deviceScaleFactor: 1, mobile: false });
    if (screenshot) fs.writeFileSync(screenshot, Buffer.from(await d.takeScreenshot(), 'base64'));

    // Nothing left the page: no request but the page's own file and its data: links.
    const sent = (await d.manage().logs().get('performance')).map((e) => JSON.parse(e.message).message)
      .filter((m) => m.method === 'Network.requestWillBeSent').map((m) => m.params.request.url)
      .filter((url) => !url.startsWith('file://') && !url.startsWith('data:') && url !== 'about:blank');
    same(sent, [], 'no request leaves the page');
    const errors = (await d.manage().logs().get('browser')).filter((e) => e.level.name === 'SEVERE').map((e) => e.message);
    same(errors, [], 'no error in the console (a Content-Security-Policy refusal would show there)');
  } finally {
    await browser.close();
  }
  if (failures) {
    console.log(failures + ' checks failed');
    process.exit(1);
  }
  console.log('PASS: the desk in the browser agrees with the intake library, talvenor-read and the history');
}

main().catch((e) => {
  console.log('FAIL: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
