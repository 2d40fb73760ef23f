'use strict';
// Debian's headless Chromium through its chromedriver, for the page's test and its
// benchmark. No browser is downloaded: both come from the system (PATH, or the
// settings TALVENOR_CHROMIUM and TALVENOR_CHROMEDRIVER).
const fs = require('fs');
const os = require('os');
const path = require('path');

function onPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) { /* next */ }
    }
  }
  return null;
}

/// {chromium, chromedriver}, or a text saying which is missing.
function setting(name) {
  const value = process.env[name];
  try {
    fs.accessSync(value, fs.constants.X_OK);
    return value;
  } catch (e) {
    return null;
  }
}

function findBrowser() {
  // A setting names the program; one that names no program counts as missing.
  const chromium = process.env.TALVENOR_CHROMIUM ? setting('TALVENOR_CHROMIUM') : onPath(['chromium', 'chromium-browser']);
  const chromedriver = process.env.TALVENOR_CHROMEDRIVER ? setting('TALVENOR_CHROMEDRIVER') : onPath(['chromedriver']);
  if (!chromium) return { missing: 'Chromium is missing (Debian package chromium, or TALVENOR_CHROMIUM naming the program)' };
  if (!chromedriver) return { missing: 'chromedriver is missing (Debian package chromium-driver, or TALVENOR_CHROMEDRIVER naming the program)' };
  return { chromium, chromedriver };
}

/// A headless Chromium with a new empty profile, its performance (network) and browser
/// logs kept. Gives {driver, close}.
async function startBrowser(found, width = 1100, height = 900) {
  const { Builder } = require('selenium-webdriver');
  const chrome = require('selenium-webdriver/chrome');
  const logging = require('selenium-webdriver/lib/logging');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'talvenor-chromium-'));
  const options = new chrome.Options();
  options.setChromeBinaryPath(found.chromium);
  options.addArguments('--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--user-data-dir=' + profile, `--window-size=${width},${height}`);
  // Chromium's sandbox refuses to start as root; an ordinary user keeps it.
  if (typeof process.geteuid === 'function' && process.geteuid() === 0) options.addArguments('--no-sandbox');
  const prefs = new logging.Preferences();
  prefs.setLevel(logging.Type.PERFORMANCE, logging.Level.ALL);
  prefs.setLevel(logging.Type.BROWSER, logging.Level.ALL);
  options.setLoggingPrefs(prefs);
  const service = new chrome.ServiceBuilder(found.chromedriver);
  const driver = await new Builder().forBrowser('chrome').setChromeOptions(options)
    .setChromeService(service).build();
  return {
    driver,
    async close() {
      try { await driver.quit(); } finally { fs.rmSync(profile, { recursive: true, force: true }); }
    },
  };
}

/// Loads the page from its file and waits until its controls answer and its reader is up.
async function openPage(driver, page) {
  const { By, until } = require('selenium-webdriver');
  await driver.get('file://' + path.resolve(page));
  await driver.wait(until.elementLocated(By.css('body[data-ready="1"][data-reader="1"]')), 30000);
}

/// Picks files with the page's file button, as a user does, and waits until the page
/// shows count requests in all. Gives the milliseconds the page took, by its own clock.
async function pickFiles(driver, files, count) {
  const { By, until } = require('selenium-webdriver');
  await driver.findElement(By.id('files')).sendKeys(files.join('\n'));
  await driver.wait(until.elementLocated(By.css(`body[data-requests="${count}"]`)), 120000);
  return Number(await driver.executeScript('return document.body.getAttribute("data-read-ms")'));
}

/// The phases of the page's last pick, in milliseconds: the bytes read, the reader's
/// calls, the articles laid out.
async function readPhases(driver) {
  return (await driver.executeScript('return document.body.getAttribute("data-read-phases")')).split(' ').map(Number);
}

module.exports = { findBrowser, startBrowser, openPage, pickFiles, readPhases };
