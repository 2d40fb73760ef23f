'use strict';
// The reader's page taking 1,000 request files at once, against the command-line
// reader on the same files in the same run, and the page's size.
// Usage: node page-bench.js PAGE BIN_DIR REQUEST_DIR RUNS
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { findBrowser, startBrowser, openPage, pickFiles } = require('../tests/page/browser');

const [page, binDir, requestDir] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const runs = Number(process.argv[5] || 5);
const files = fs.readdirSync(requestDir).filter((f) => f.endsWith('.qrx')).sort().map((f) => path.join(requestDir, f));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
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
  try {
    timeReader([]);  // the page cache warm for both
    for (let i = 0; i < runs; i++) {
      listing.push(timeReader([]));
      json.push(timeReader(['--json']));
      await openPage(browser.driver, page);
      pageMs.push(await pickFiles(browser.driver, files, files.length));
      floorMs.push(await readOnly(browser.driver));
    }
  } finally {
    await browser.close();
  }
  const cliOne = median(listing);
  const cliBoth = median(listing.map((ms, i) => ms + json[i]));
  const pageTime = median(pageMs);
  const ratio = pageTime / cliBoth;
  console.log(`page-bench: ${files.length} requests, median of ${runs} runs`);
  console.log(`command line: talvenor-read FILES ${cliOne.toFixed(1)} ms, with talvenor-read --json FILES ${cliBoth.toFixed(1)} ms (both outputs the page makes)`);
  console.log(`page: the files picked to the last table laid out ${pageTime.toFixed(1)} ms (runs: ${pageMs.map((m) => m.toFixed(0)).join(' ')})`);
  console.log(`browser floor: reading the same files into a page, nothing else, ${median(floorMs).toFixed(1)} ms (${(median(floorMs) / cliBoth).toFixed(2)} times the command line)`);
  console.log(`== page time / command line: ${ratio.toFixed(2)} (goal within 3x: ${verdict(ratio <= 3)}); against the listing run alone ${(pageTime / cliOne).toFixed(2)}`);
  console.log(`== page size: ${size} bytes (goal under 1 MB: ${verdict(size < 1000000)})`);
}

main().catch((e) => { console.error('page-bench: ' + (e && e.stack || e)); process.exit(1); });
