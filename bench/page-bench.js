'use strict';
// The reader's page taking 1,000 request files at once, against a page of our own that
// only reads the same files' bytes (the browser's floor), in the same browser and run;
// the page to its first usable state against an empty page; the page's size. The
// command-line reader on the same files is shown beside them.
// Usage: node page-bench.js PAGE BIN_DIR REQUEST_DIR RUNS
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { findBrowser, startBrowser, openPage, pickFiles, readPhases } = require('../tests/page/browser');

const [page, binDir, requestDir] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const runs = Number(process.argv[5] || 5);
const files = fs.readdirSync(requestDir).filter((f) => f.endsWith('.qrx')).sort().map((f) => path.join(requestDir, f));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const spread = (xs) => `${Math.min(...xs).toFixed(1)}–${Math.max(...xs).toFixed(1)} ms`;
const verdict = (met) => (met ? 'met' : 'MISSED');

function timeReader(args) {
  const started = process.hrtime.bigint();
  const run = spawnSync(path.join(binDir, 'talvenor-read'), [...args, ...files], { maxBuffer: 1 << 30 });
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  if (run.status !== 0) throw new Error('talvenor-read failed: ' + run.stderr);
  return ms;
}

// The floor of any page: the browser reading the same files into memory, nothing else.
async function readOnly(driver) {
  await driver.get('about:blank');
  await driver.executeScript("document.body.innerHTML = '<input id=\"f\" type=\"file\" multiple>'");
  await driver.findElement({ id: 'f' }).sendKeys(files.join('\n'));
  return driver.executeAsyncScript(`
    var done = arguments[arguments.length - 1];
    var started = performance.now();
    Promise.all(Array.from(document.getElementById('f').files).map(function (f) { return f.arrayBuffer(); }))
      .then(function () { done(performance.now() - started); });`);
}

// An empty page: a file button and nothing else, its first usable state the end of
// its only script.
const emptyPage = path.join(fs.mkdtempSync(path.join(require('os').tmpdir(), 'talvenor-empty-')), 'empty.html');
fs.writeFileSync(emptyPage, '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>empty</title></head>' +
  '<body><input id="files" type="file" multiple><script>document.body.setAttribute("data-ready-ms", ' +
  'String(performance.now()));document.body.setAttribute("data-ready", "1");</script></body></html>');

// Milliseconds from the navigation's start to the page's first usable state (its
// controls answer), and to the reader being up where the page says so.
async function startUp(driver, file) {
  await driver.get('about:blank');
  await driver.get('file://' + file);
  await driver.wait(async () => driver.executeScript(
    'return document.body && document.body.getAttribute("data-ready") === "1" && ' +
    '(!document.getElementById("compare") || document.body.getAttribute("data-reader") === "1")'), 30000);
  return driver.executeScript(`return { usable: Number(document.body.getAttribute('data-ready-ms')),
    reader: Number(document.body.getAttribute('data-reader-ms') || 0) };`);
}

async function main() {
  const size = fs.statSync(page).size;
  const found = findBrowser();
  if (found.missing) {
    console.log(`page: ${size} bytes (goal under 1 MB: ${verdict(size < 1000000)})`);
    console.log('page-bench: SKIP the timing: ' + found.missing);
    return;
  }
  const browser = await startBrowser(found);
  const listing = [];
  const json = [];
  const pageMs = [];
  const floorMs = [];
  const usableMs = [];
  const phases = [];
  const readerMs = [];
  const emptyMs = [];
  try {
    timeReader([]);  // the page cache warm for both
    for (let i = 0; i < runs; i++) {
      listing.push(timeReader([]));
      json.push(timeReader(['--json']));
      await openPage(browser.driver, page);
      pageMs.push(await pickFiles(browser.driver, files, files.length));
      phases.push(await readPhases(browser.driver));
      floorMs.push(await readOnly(browser.driver));
      const started = await startUp(browser.driver, page);
      usableMs.push(started.usable);
      readerMs.push(started.reader);
      emptyMs.push((await startUp(browser.driver, emptyPage)).usable);
    }
  } finally {
    await browser.close();
  }
  const cliOne = median(listing);
  const cliBoth = median(listing.map((ms, i) => ms + json[i]));
  const pageTime = median(pageMs);
  const floor = median(floorMs);
  const ratio = pageTime / floor;
  const usable = median(usableMs);
  const empty = median(emptyMs);
  console.log(`page-bench: ${files.length} requests, median of ${runs} runs`);
  console.log(`page: the files picked to every request read and the ones in view laid out ${pageTime.toFixed(1)} ms (spread ${spread(pageMs)})`);
  const phase = (i) => median(phases.map((p) => p[i])).toFixed(1);
  console.log(`page, where the time went (medians): the bytes read ${phase(0)} ms, the reader's calls ${phase(1)} ms, the articles made and laid out ${phase(2)} ms`);
  console.log(`floor: a page that only reads the same files' bytes ${floor.toFixed(1)} ms (spread ${spread(floorMs)})`);
  console.log(`command line (beside): talvenor-read FILES ${cliOne.toFixed(1)} ms, talvenor-read FILES and --json FILES ${cliBoth.toFixed(1)} ms; the page ${(pageTime / cliBoth).toFixed(2)} times that`);
  console.log(`start: the page usable ${usable.toFixed(1)} ms (spread ${spread(usableMs)}), its reader up ${median(readerMs).toFixed(1)} ms (spread ${spread(readerMs)}); an empty page ${empty.toFixed(1)} ms (spread ${spread(emptyMs)})`);
  console.log(`== page time / floor: ${ratio.toFixed(2)} (goal at most 1.5: ${verdict(ratio <= 1.5)})`);
  console.log(`== page usable / empty page: ${(usable / empty).toFixed(2)} (goal at most 1.2: ${verdict(usable / empty <= 1.2)}); reader up / empty page ${(median(readerMs) / empty).toFixed(2)}`);
  console.log(`== page size: ${size} bytes (goal under 1 MB: ${verdict(size < 1000000)})`);
}

main().catch((e) => { console.error('page-bench: ' + (e && e.stack || e)); process.exit(1); });
