// The maker's desk in the reader's page, one script for the page to inline: the mail
// intake, the table of requests and the history kept in this browser. Nothing here
// reaches the network; everything works under the page's Content-Security-Policy
// (inline script and style only, no eval, no workers, no connections).

import css from './desk.css';

export { readIntake, originFields, originPath, refusalText, DEFAULT_LIMITS } from './intake.js';
export { createDeskTable } from './table.js';
export { COLUMNS, cellText, filterRows, sortRows, rowsCsv, rowsJson, escapeCell } from './rows.js';
export { compareRecords, sameMachine } from './compare.js';
export { recordBytes, recordOfBytes } from './record_form.js';
export { openBrowserHistory, forgetHistory, historyWanted, createHistoryControls, historyVerdict, changedRecordItems,
  HistoryError, hex } from './history.js';

/// Adds the desk's stylesheet (screen and print) to the document once.
export function installDeskStyle(doc = document) {
  if (doc.getElementById('tv-desk-style')) return;
  const style = doc.createElement('style');
  style.id = 'tv-desk-style';
  style.textContent = css;
  doc.head.appendChild(style);
}
