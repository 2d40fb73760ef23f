// Whether two records come from the same machine, item by item, by the compare's rule
// (reader/compare.cpp, CompareStates): same where a hardware anchor agrees and no item
// present in both changed; changed where at most one of the three anchors (the
// processor, its serial number and description; the adapter address; the volume serial
// number) differs and one agrees; different otherwise.

/// The items in the compare's order.
export const COMPARED_ITEMS = ['processor serial number', 'processor description', 'operating-system line',
  'memory total', 'adapter address', 'volume serial number'];

function side(present, text) {
  return { present: Boolean(present), text: present ? text : '' };
}

function line(record, index, memory) {
  const info = record.system_info;
  if (!info || !info.flag || !info.lines || info.lines.length <= index) return side(false);
  let text = info.lines[index];
  if (memory) {
    // The available amount after the total changes from run to run.
    const at = text.indexOf(' Total Physical Memory');
    if (at >= 0) text = text.slice(0, at);
  }
  return side(true, text);
}

function sides(record) {
  const info = record.system_info || {};
  const item = (p) => side(p && p.flag, p && p.text);
  return [item(record.cpu_serial), side(info.flag, info.processor), line(record, 1, false), line(record, 0, true),
    item(record.mac_address), item(record.volume_serial)];
}

function stateOf(a, b) {
  if (!a.present && !b.present) return 'not in either';
  if (!a.present) return 'not in old';
  if (!b.present) return 'not in new';
  return a.text === b.text ? 'same' : 'changed';
}

function anchor(states) {
  let compared = false;
  for (const s of states) {
    if (s === 'changed') return 'differs';
    if (s === 'same') compared = true;
  }
  return compared ? 'agrees' : 'absent';
}

/// {states (one per COMPARED_ITEMS), verdict: 'same'|'changed'|'different', changed
/// (the names of the items that changed)}.
export function compareRecords(older, newer) {
  const a = sides(older);
  const b = sides(newer);
  const states = a.map((s, i) => stateOf(s, b[i]));
  const anchors = [anchor([states[0], states[1]]), anchor([states[4]]), anchor([states[5]])];
  const agree = anchors.filter((x) => x === 'agrees').length;
  const differ = anchors.filter((x) => x === 'differs').length;
  const anyChanged = states.includes('changed');
  const verdict = agree > 0 && !anyChanged ? 'same' : agree > 0 && differ <= 1 ? 'changed' : 'different';
  return { states, verdict, changed: COMPARED_ITEMS.filter((_, i) => states[i] === 'changed') };
}

/// The history's rule: later comes from the machine of earlier unless the compare calls
/// the two different.
export function sameMachine(earlier, later) {
  return compareRecords(earlier, later).verdict !== 'different';
}
