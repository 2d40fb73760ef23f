#pragma once

#include "machine/machine_tag.h"

namespace testsupport {

/// Expects actual to hold what expected holds, item by item, each mismatch its own
/// failure naming the item.
void ExpectSameRecord(const MachineTag& actual, const MachineTag& expected);

}  // namespace testsupport
