// The desk's table of requests: one row per request, the requests of one machine
// together, sortable by each column, filtered by a text, counted; each row opens its
// listing and its comparison with the others of its group through the caller's
// callbacks; the rows shown export as CSV (the command line's bytes) and JSON.

import { COLUMNS, HEADINGS, cellText, filterRows, sortRows, rowsCsv, rowsJson } from './rows.js';

function element(name, attributes = {}, text) {
  const e = document.createElement(name);
  for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, value);
  if (text !== undefined) e.textContent = text;
  return e;
}

function plural(n, one, many) {
  return n + ' ' + (n === 1 ? one : many);
}

function dataUrl(type, text) {
  return 'data:' + type + ';charset=utf-8,' + encodeURIComponent(text);
}

/// Makes the table inside container (emptied first) and gives its controller:
///   {setRows(rows), shown() (the rows as shown, in order), csv(), json(),
///    sortBy(key, descending), filter(text)}.
/// rows: objects as `talvenor-read --json --group` writes them (error lines, which carry
/// "error", are left out). options: {onOpen(row), onCompare(row, others)} (others: the
/// rest of its group, in their order), fileStem (the exports' name, "requests").
export function createDeskTable(container, options = {}) {
  const stem = options.fileStem || 'requests';
  let rows = [];
  let sortKey = 'group';
  let descending = false;
  let text = '';

  container.textContent = '';
  container.classList.add('tv-desk');
  const tools = element('div', { class: 'tv-desk-tools' });
  const filterLabel = element('label', { for: 'tv-desk-filter' }, 'Filter');
  const filterBox = element('input', { id: 'tv-desk-filter', type: 'search', autocomplete: 'off',
    'aria-describedby': 'tv-desk-count' });
  const count = element('p', { id: 'tv-desk-count', class: 'tv-desk-count', role: 'status', 'aria-live': 'polite' });
  const csvLink = element('a', { class: 'tv-desk-button', id: 'tv-desk-csv', download: stem + '.csv' }, 'Export CSV');
  const jsonLink = element('a', { class: 'tv-desk-button', id: 'tv-desk-json', download: stem + '.json' },
    'Export JSON');
  tools.append(filterLabel, filterBox, csvLink, jsonLink);
  const table = element('table', { class: 'tv-desk-table', id: 'tv-desk-table' });
  const caption = element('caption', {}, 'Requests, grouped by the machine they come from');
  const head = element('thead');
  const headRow = element('tr');
  const sortButtons = {};
  for (const key of COLUMNS) {
    const th = element('th', { scope: 'col', 'data-key': key, 'aria-sort': 'none' });
    const button = element('button', { type: 'button', class: 'tv-desk-sort', 'data-key': key }, HEADINGS[key]);
    button.addEventListener('click', () => {
      if (sortKey === key) descending = !descending;
      else { sortKey = key; descending = false; }
      render();
    });
    sortButtons[key] = th;
    th.appendChild(button);
    headRow.appendChild(th);
  }
  headRow.appendChild(element('th', { scope: 'col', class: 'tv-desk-actions-head' }, 'Open'));
  head.appendChild(headRow);
  const body = element('tbody');
  table.append(caption, head, body);
  container.append(tools, count, table);
  filterBox.addEventListener('input', () => {
    text = filterBox.value;
    render();
  });

  let current = [];

  function render() {
    current = sortRows(filterRows(rows, text), sortKey, descending);
    body.textContent = '';
    const groups = new Map();
    for (const row of rows) {
      if (!groups.has(row.group)) groups.set(row.group, []);
      groups.get(row.group).push(row);
    }
    let previous = null;
    let shade = 0;
    for (const row of current) {
      if (row.group !== previous) shade = 1 - shade;
      const tr = element('tr', { class: 'tv-desk-row' + (shade ? ' tv-desk-shade' : '') +
        (row.group === previous ? ' tv-desk-same' : ''), 'data-group': String(row.group) });
      previous = row.group;
      for (const key of COLUMNS) {
        const cell = element(key === 'group' ? 'th' : 'td', key === 'group' ? { scope: 'row' } : {}, cellText(row, key));
        cell.setAttribute('data-key', key);
        tr.appendChild(cell);
      }
      const actions = element('td', { class: 'tv-desk-actions' });
      const who = row.name || 'this request';
      const open = element('button', { type: 'button', class: 'tv-desk-open',
        'aria-label': 'Open the listing of ' + who + ' (' + cellText(row, 'origin') + ')' }, 'Listing');
      open.addEventListener('click', () => options.onOpen && options.onOpen(row));
      actions.appendChild(open);
      const others = groups.get(row.group).filter((r) => r !== row);
      if (others.length) {
        const compare = element('button', { type: 'button', class: 'tv-desk-compare',
          'aria-label': 'Compare ' + who + ' with the ' + plural(others.length, 'other request', 'other requests') +
            ' of machine ' + row.group }, 'Compare');
        compare.addEventListener('click', () => options.onCompare && options.onCompare(row, others));
        actions.appendChild(compare);
      }
      tr.appendChild(actions);
      body.appendChild(tr);
    }
    for (const key of COLUMNS) {
      sortButtons[key].setAttribute('aria-sort', key === sortKey ? (descending ? 'descending' : 'ascending') : 'none');
    }
    const machines = new Set(current.map((r) => r.group)).size;
    count.textContent = plural(current.length, 'request', 'requests') + ' from ' + plural(machines, 'machine', 'machines') +
      (current.length === rows.length ? '' : ' shown, of ' + rows.length);
    csvLink.setAttribute('href', dataUrl('text/csv', rowsCsv(current)));
    jsonLink.setAttribute('href', dataUrl('application/json', rowsJson(current)));
    container.setAttribute('data-shown', String(current.length));
  }

  render();
  return {
    setRows(newRows) {
      rows = newRows.filter((row) => !('error' in row));
      render();
    },
    shown: () => current.slice(),
    csv: () => rowsCsv(current),
    json: () => rowsJson(current),
    sortBy(key, desc = false) {
      sortKey = key;
      descending = desc;
      render();
    },
    filter(value) {
      filterBox.value = value;
      text = value;
      render();
    },
  };
}
