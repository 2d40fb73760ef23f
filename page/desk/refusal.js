// Why something was not read: the causes of the intake library (intake/intake_base.h),
// by the names of its IntakeCause, and their sentences (RefusalText in intake.cpp).

export const CAUSES = ['cannotRead', 'inputTooLarge', 'messageTooLarge', 'headerTooLarge', 'nestedTooDeep',
  'unterminated', 'malformedMessage', 'memberTooLarge', 'expandsTooFar', 'archiveTooLarge', 'tooManyMembers',
  'encryptedMember', 'damagedArchive', 'unavailable'];

/// The bounds of one input's read, the reader's defaults (IntakeLimits).
export const DEFAULT_LIMITS = Object.freeze({
  requestBytes: 16 * 1024 * 1024,
  messageBytes: 64 * 1024 * 1024,
  headerBytes: 1024 * 1024,
  depth: 32,
  memberBytes: 64 * 1024 * 1024,
  expansionRatio: 100,
  expansionFloor: 1024 * 1024,
  expandedBytes: 256 * 1024 * 1024,
  members: 10000,
});

/// {cause, limit, detail}
export function refusal(cause, limit = 0, detail = '') {
  if (!CAUSES.includes(cause)) throw new Error('no such cause: ' + cause);
  return { cause, limit, detail };
}

/// The refusal as one English sentence without a full stop.
export function refusalText(r) {
  const limit = String(r.limit);
  const texts = {
    cannotRead: 'it could not be read',
    inputTooLarge: 'the file is larger than ' + limit + ' bytes',
    messageTooLarge: 'the message is larger than ' + limit + ' bytes',
    headerTooLarge: 'the header is larger than ' + limit + ' bytes',
    nestedTooDeep: 'it is nested more than ' + limit + ' containers deep',
    unterminated: "the message ends before its multipart's closing boundary",
    malformedMessage: 'the message could not be parsed',
    memberTooLarge: 'the member is larger than ' + limit + ' bytes uncompressed',
    expandsTooFar: "the member expands past " + limit + " bytes, too far for the archive's size",
    archiveTooLarge: 'the archives unpack to more than ' + limit + ' bytes; the members from here on were not read',
    tooManyMembers: 'the archive has more than ' + limit + ' members; the members from here on were not read',
    encryptedMember: 'the member is encrypted',
    damagedArchive: 'the archive is damaged',
    unavailable: 'mail input is not available in this build',
  };
  let text = texts[r.cause];
  if (r.detail) text += ': ' + r.detail;
  return text;
}
