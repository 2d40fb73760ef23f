#pragma once

#include "machine/machine_tag.h"

namespace testsupport {

/// Every item away from its default: tag word -7, the flags 2, -1, 0 and 1, a name
/// holding a zero unit, a control character, a lone surrogate of each kind, a pair
/// outside the basic plane and the characters JSON must escape, a company beyond
/// ASCII and three system description lines.
void FillSampleRecord(MachineTag& tag);

/// A request as an ordinary machine fills it: every item present with its flag 1,
/// a plain name and company, and the three system description lines.
void FillTypicalRecord(MachineTag& tag);

}  // namespace testsupport
