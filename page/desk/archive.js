// One zip archive's members, read in memory by fflate with the intake library's
// bounds (intake/linux/archive_linux.cpp): the member count, each member's size as
// declared against its cap, what all archives of one input unpack, enciphered members.

import { unzipSync } from 'fflate';
import { originStep, withStep } from './origin.js';

// The general-purpose flags of the central directory's entries, in their order:
// fflate reads every other field of these entries, but not bit 0, enciphered.
function centralFlags(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = bytes.length - 22;
  while (end >= 0 && view.getUint32(end, true) !== 0x06054b50) end--;
  if (end < 0) return null;
  let count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const flags = [];
  // A zip64 archive's counts stand in its own end record.
  if (end >= 20 && view.getUint32(end - 20, true) === 0x07064b50) {
    const record = Number(view.getBigUint64(end - 12, true));
    if (record + 56 <= bytes.length && view.getUint32(record, true) === 0x06064b50) {
      count = Number(view.getBigUint64(record + 32, true));
      at = Number(view.getBigUint64(record + 48, true));
    }
  }
  for (let i = 0; i < count; i++) {
    if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50) return null;
    flags.push(view.getUint16(at + 8, true));
    at += 46 + view.getUint16(at + 28, true) + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return flags;
}

function words(error) {
  return error && error.message ? error.message : String(error);
}

// Only regular files hold bytes: a folder's name ends with '/', and where the archiver
// wrote Unix modes, the file type bits say what else a member is.
function isRegular(member) {
  if (member.name.endsWith('/')) return false;
  const type = (member.attrs >>> 16) & 0xf000;
  return type === 0 || type === 0x8000;
}

/// Reads one zip archive's members in memory and gives contents each regular file's
/// bytes with origin extended by the member's path; never writes anything anywhere.
export async function openArchive(bytes, origin, depth, contents) {
  const limits = contents.limits;
  const members = [];
  try {
    unzipSync(bytes, { filter(member) { members.push(member); return false; } });
  } catch (error) {
    contents.refuse(origin, 'damagedArchive', 0, words(error));
    return;
  }
  const flags = centralFlags(bytes) || [];
  // A member may grow to a share of the archive's size: a ratio past any real
  // compression of requests and mail, with a floor for small archives.
  const share = Math.max(limits.expansionFloor, limits.expansionRatio * bytes.length);
  const cap = Math.min(limits.memberBytes, share);
  const capped = cap === limits.memberBytes ? 'memberTooLarge' : 'expandsTooFar';

  const encrypted = (index) => Boolean(flags[index] & 1) || members[index].compression === 99;
  // One pass of the decompressor for the members the loop below may read, as many as
  // the input's allowance holds, while their names tell them apart; the rest, and all
  // where that pass fails, one pass each.
  const chosen = new Set();
  const names = new Set();
  let unique = true;
  let sum = 0;
  for (let index = 0; index < members.length && index < limits.members; index++) {
    const member = members[index];
    if (!isRegular(member) || encrypted(index) || member.originalSize > cap) continue;
    if (sum + member.originalSize > limits.expandedBytes) break;
    sum += member.originalSize;
    chosen.add(index);
    unique = unique && !names.has(member.name);
    names.add(member.name);
  }
  let batch = null;
  if (unique && chosen.size > 1) {
    try {
      let at = 0;
      batch = unzipSync(bytes, { filter() { return chosen.has(at++); } });
    } catch (error) {
      batch = null;
    }
  }

  for (let index = 0; index < members.length; index++) {
    if (index + 1 > limits.members) {
      contents.refuse(origin, 'tooManyMembers', limits.members);
      return;
    }
    const member = members[index];
    const where = withStep(origin, originStep('member', { name: member.name }));
    if (!isRegular(member)) continue;
    if (encrypted(index)) {
      contents.refuse(where, 'encryptedMember');
      continue;
    }
    if (member.originalSize > cap) {
      contents.refuse(where, capped, cap);
      continue;
    }
    if (!contents.takeUnpacked(member.originalSize)) {
      contents.refuse(where, 'archiveTooLarge', limits.expandedBytes);
      return;
    }
    let data = batch && chosen.has(index) ? batch[member.name] : undefined;
    if (data === undefined) {
      try {
        let at = 0;
        const one = unzipSync(bytes, { filter() { return at++ === index; } });
        data = Object.values(one)[0] || new Uint8Array(0);
      } catch (error) {
        contents.refuse(where, 'damagedArchive', 0, words(error));
        continue;
      }
    }
    // The size a member declares may be a lie; the count of bytes read is not.
    if (data.length > cap) {
      contents.refuse(where, capped, cap);
      continue;
    }
    await contents.leaf(data, where, depth, true);
  }
}
