#pragma once

// Requests grouped by the machine they come from.

#include <span>
#include <string>
#include <vector>

#include "machine/machine_tag.h"

struct MachineGroups {
  /// Each record's group, numbered from 1 in the order the groups first appear.
  std::vector<int> group;
  /// For each group (index group - 1), the items that changed between the requests
  /// it joined, in the order of Comparison::items.
  std::vector<std::vector<std::string>> changed;
};

/// Groups the records so that two records joined by a chain of pairs, each of which
/// CompareRecords calls same or changed, share a group. Only pairs that share an
/// anchor value are compared: the adapter address, the volume serial number, or the
/// processor serial number with the processor description. For each value, a record is
/// compared with the latest record of each group that has shown that value, at most
/// kCandidatesPerValue groups; a pair that shares a value and is still called different
/// stays apart (a copied disk or a default address is no machine). The cost grows
/// linearly with the number of records.
MachineGroups GroupByMachine(std::span<const MachineTag* const> records);

/// How many groups one anchor value keeps for comparison.
inline constexpr std::size_t kCandidatesPerValue = 8;
