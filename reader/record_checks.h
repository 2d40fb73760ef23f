#pragma once

// What a loaded record's items can be. The request format carries no checksum, so a
// damaged file or one deciphered with the wrong key may still load; its items then
// rarely have the forms the request tool writes.

#include <string>
#include <vector>

#include "machine/machine_tag.h"

/// One item that the request tool cannot have written as it stands: item is the
/// listing's label ("volume serial number", "system description line 2", ...),
/// reason says what the item should be.
struct DoubtfulItem {
  std::string item;
  std::string reason;
};

/// Checks a loaded record against what the request tool writes, on either platform,
/// item by item as kRecordItems describes them: each flag 0 or 1; an absent item
/// (flag 0) with no text and no lines; each text the tool takes from the machine in
/// its form (the processor serial number three signed 32-bit decimals joined by
/// hyphens, the adapter address six pairs of upper-case hexadecimal digits joined by
/// hyphens, the volume serial number a nonzero signed 32-bit decimal); the system
/// description the lines of kSystemLines in their forms (memory, operating system
/// (Windows 95/98, Windows NT/2000 or Linux), processor), the processor description
/// the same as the line it copies; and no replacement character, lone surrogate or
/// control character in any such text. The name and company are the user's and are
/// not checked. Gives the doubtful items in the order of the items' keys, none for a
/// record as written.
std::vector<DoubtfulItem> CheckRecord(const MachineTag& tag);
