#include "reader/machine_groups.h"

#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>
#include <tuple>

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

// An anchor value: its text, and for the processor its description beside the serial
// number. Views into the records, which outlive the grouping.
struct Value {
  std::u16string_view text;
  std::u16string_view more;
  bool operator==(const Value&) const = default;
};

struct ValueHash {
  std::size_t operator()(const Value& value) const {
    const std::hash<std::u16string_view> hash;
    // The golden ratio's odd multiplier, in the width of std::size_t.
    constexpr std::size_t kMix = static_cast<std::size_t>(0x9E3779B97F4A7C15ull);
    return hash(value.text) * kMix + hash(value.more);
  }
};

// The latest record of each group that showed a value, the latest first; held in
// place, as nearly every value has one or two.
struct Latest {
  std::array<std::uint32_t, kCandidatesPerValue> at;
  std::uint32_t count = 0;
};

// For each value of one anchor, its latest records: open addressing over a power of
// two of slots at least twice the values, each slot the place of its value in one
// array, so that no value takes an allocation of its own.
class Seen {
 public:
  explicit Seen(std::size_t most) {
    std::size_t size = 16;
    while (size < 2 * most) size *= 2;
    m_slots.assign(size, 0);
    m_values.reserve(most);
  }
  Latest& operator[](const Value& value) {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = ValueHash{}(value) & mask;; at = (at + 1) & mask) {
      std::uint32_t& slot = m_slots[at];
      if (slot == 0) {
        m_values.push_back({value, Latest{}});
        slot = static_cast<std::uint32_t>(m_values.size());
        return m_values.back().second;
      }
      auto& [known, latest] = m_values[slot - 1];
      if (known == value) return latest;
    }
  }

 private:
  std::vector<std::uint32_t> m_slots;  // 0 free, else the place in m_values plus 1
  std::vector<std::pair<Value, Latest>> m_values;
};

// The anchor's value in tag: none when its first item is not there, else the texts of
// its items, an item that is not there as empty.
std::optional<Value> AnchorValue(const MachineTag& tag, MachineAnchor anchor) {
  std::optional<Value> value;
  for (const ComparedView& view : kComparedItems) {
    if (view.anchor != anchor) continue;
    const ComparedSide side = SideOf(tag, view);
    if (!value) {
      if (!side.present) return std::nullopt;
      value = Value{side.text, {}};
    } else {
      value->more = side.present ? side.text : u"";
    }
  }
  return value;
}

// A value holds the texts of at most two items.
static_assert([] {
  for (const MachineAnchor anchor : kAnchors) {
    int items = 0;
    for (const ComparedView& view : kComparedItems) items += view.anchor == anchor;
    if (items > 2) return false;
  }
  return true;
}());

}  // namespace

MachineGroups GroupByMachine(std::span<const MachineTag* const> records) {
  const std::size_t n = records.size();
  DisjointSets sets(n);
  // One table of values per anchor: the processor, the adapter address, the volume
  // serial number.
  constexpr std::size_t kAnchorCount = kAnchors.size();
  std::vector<Seen> seen(kAnchorCount, Seen(n));
  // What changed between the records of each joined pair: bits in the order of
  // Comparison::items.
  std::vector<std::pair<std::size_t, unsigned>> changedPairs;
  constexpr std::size_t kItems = std::tuple_size_v<decltype(MachineStates::states)>;
  static_assert(kItems <= 32, "the changed items are bits of an unsigned");
  for (std::size_t i = 0; i < n; ++i) {
    const MachineTag& tag = *records[i];
    std::optional<Value> values[kAnchorCount];
    for (std::size_t anchor = 0; anchor < kAnchorCount; ++anchor) values[anchor] = AnchorValue(tag, kAnchors[anchor]);
    for (std::size_t anchor = 0; anchor < kAnchorCount; ++anchor) {
      if (!values[anchor]) continue;
      Latest& latest = seen[anchor][*values[anchor]];
      for (std::size_t c = 0; c < latest.count; ++c) {
        const std::size_t j = latest.at[c];
        if (sets.Find(j) == sets.Find(i)) continue;
        const MachineStates states = CompareStates(*records[j], tag);
        if (states.verdict == Comparison::Verdict::different) continue;
        sets.Join(i, j);
        unsigned bits = 0;
        for (std::size_t k = 0; k < kItems; ++k) {
          if (states.states[k] == ComparedItem::State::changed) bits |= 1u << k;
        }
        if (bits) changedPairs.emplace_back(i, bits);
      }
      // i now stands for its group here, first; of groups joined meanwhile the latest
      // entry stays, and beyond the limit the oldest go.
      Latest kept;
      kept.at[kept.count++] = static_cast<std::uint32_t>(i);
      for (std::size_t c = 0; c < latest.count && kept.count < kCandidatesPerValue; ++c) {
        bool known = false;
        for (std::size_t k = 0; k < kept.count && !known; ++k) known = sets.Find(kept.at[k]) == sets.Find(latest.at[c]);
        if (!known) kept.at[kept.count++] = latest.at[c];
      }
      latest = kept;
    }
  }

  MachineGroups groups;
  groups.group.resize(n);
  std::vector<int> numbers(n, 0);  // by root
  int count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    int& number = numbers[sets.Find(i)];
    if (number == 0) number = ++count;
    groups.group[i] = number;
  }
  std::vector<unsigned> bits(static_cast<std::size_t>(count), 0);
  for (const auto& [i, changed] : changedPairs) bits[static_cast<std::size_t>(groups.group[i]) - 1] |= changed;
  groups.changed.resize(bits.size());
  for (std::size_t g = 0; g < bits.size(); ++g) {
    for (std::size_t k = 0; k < kItems; ++k) {
      if (bits[g] & (1u << k)) groups.changed[g].emplace_back(ComparedItemName(k));
    }
  }
  return groups;
}
