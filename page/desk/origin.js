// Where a request read from mail or an archive came from: the chain of containers
// around it, outermost first, in the intake library's form (intake/origin.h). A step is
// {kind: 'message'|'part'|'member', number, name, section, contentType, from, date,
// subject, messageId}; texts are unescaped, so that a printer escapes them once.

/// A step of kind with every text member empty.
export function originStep(kind, fields = {}) {
  return Object.assign({ kind, number: 0, name: '', section: '', contentType: '', from: '', date: '', subject: '',
    messageId: '' }, fields);
}

/// The chain with step added inside.
export function withStep(chain, step) {
  return chain.concat([step]);
}

/// The innermost message an item came with, or null.
export function originMessage(chain) {
  for (let i = chain.length - 1; i >= 0; i--) if (chain[i].kind === 'message') return chain[i];
  return null;
}

/// One line naming the item inside its input: each member's path, each mailbox message
/// as "message N" and each part's name (else its section), joined by " > "; empty for
/// the input file itself.
export function originPath(chain) {
  const names = [];
  for (const step of chain) {
    let name = '';
    if (step.kind === 'message') {
      // A message alone or forwarded is named by the part that holds it, if at all.
      if (step.number !== 0) name = 'message ' + step.number;
    } else if (step.kind === 'part') {
      name = step.name === '' ? 'section ' + step.section : step.name;
    } else {
      name = step.name;
    }
    if (name !== '') names.push(name);
  }
  return names.join(' > ');
}
