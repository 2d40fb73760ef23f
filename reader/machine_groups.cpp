#include "reader/machine_groups.h"

#include <numeric>
#include <unordered_map>

#include "reader/compare.h"

namespace {

// Disjoint sets of record indices, with path halving and union by size.
class DisjointSets {
 public:
  explicit DisjointSets(std::size_t n) : m_parent(n), m_size(n, 1) { std::iota(m_parent.begin(), m_parent.end(), 0); }
  std::size_t Find(std::size_t i) {
    while (m_parent[i] != i) {
      m_parent[i] = m_parent[m_parent[i]];
      i = m_parent[i];
    }
    return i;
  }
  void Join(std::size_t a, std::size_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (m_size[a] < m_size[b]) std::swap(a, b);
    m_parent[b] = a;
    m_size[a] += m_size[b];
  }

 private:
  std::vector<std::size_t> m_parent;
  std::vector<std::size_t> m_size;
};

// The anchor values of a record, each led by a unit naming its anchor so that the
// three share one map.
std::vector<std::u16string> AnchorValues(const MachineTag& tag) {
  std::vector<std::u16string> values;
  if (tag.m_bCpuSerial) {
    std::u16string value = u"p" + tag.m_strCpuSerial.str() + u'\0';
    if (tag.m_bSystemInfo) value += tag.m_strProcessor.str();
    values.push_back(std::move(value));
  }
  if (tag.m_bMacAddress) values.push_back(u"a" + tag.m_strMacAddress.str());
  if (tag.m_bVolumeSerial) values.push_back(u"v" + tag.m_strVolumeSerial.str());
  return values;
}

}  // namespace

MachineGroups GroupByMachine(std::span<const MachineTag* const> records) {
  const std::size_t n = records.size();
  DisjointSets sets(n);
  // For each value, the latest record of each group that showed it.
  std::unordered_map<std::u16string, std::vector<std::size_t>> latest;
  latest.reserve(3 * n);
  // What changed between the records of each joined pair: bits in the order of
  // Comparison::items, with their names.
  std::vector<std::pair<std::size_t, unsigned>> changedPairs;
  std::vector<const char*> itemNames;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::u16string& value : AnchorValues(*records[i])) {
      std::vector<std::size_t>& seen = latest[std::move(value)];
      for (const std::size_t j : seen) {
        if (sets.Find(j) == sets.Find(i)) continue;
        const Comparison comparison = CompareRecords(*records[j], *records[i]);
        if (itemNames.empty()) {
          for (const ComparedItem& item : comparison.items) itemNames.push_back(item.item);
        }
        if (comparison.verdict == Comparison::Verdict::different) continue;
        sets.Join(i, j);
        unsigned bits = 0;
        for (std::size_t k = 0; k < comparison.items.size(); ++k) {
          if (comparison.items[k].state == ComparedItem::State::changed) bits |= 1u << k;
        }
        if (bits) changedPairs.emplace_back(i, bits);
      }
      // i now stands for its group here; groups joined meanwhile keep one entry.
      std::vector<std::size_t> kept{i};
      for (const std::size_t j : seen) {
        bool known = false;
        for (const std::size_t k : kept) known = known || sets.Find(k) == sets.Find(j);
        if (!known && kept.size() < kCandidatesPerValue) kept.push_back(j);
      }
      seen = std::move(kept);
    }
  }

  MachineGroups groups;
  groups.group.resize(n);
  std::unordered_map<std::size_t, int> numbers;
  for (std::size_t i = 0; i < n; ++i) {
    const auto [at, added] = numbers.try_emplace(sets.Find(i), static_cast<int>(numbers.size()) + 1);
    groups.group[i] = at->second;
  }
  std::vector<unsigned> bits(numbers.size(), 0);
  for (const auto& [i, changed] : changedPairs) bits[static_cast<std::size_t>(groups.group[i]) - 1] |= changed;
  groups.changed.resize(numbers.size());
  for (std::size_t g = 0; g < bits.size(); ++g) {
    for (std::size_t k = 0; k < itemNames.size(); ++k) {
      if (bits[g] & (1u << k)) groups.changed[g].emplace_back(itemNames[k]);
    }
  }
  return groups;
}
