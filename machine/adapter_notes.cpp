#include "machine/adapter_notes.h"

#include <algorithm>
#include <optional>

namespace {

struct VirtualPrefix {
  BYTE prefix[3];
  const char* adapters;  // whose adapters, as the note names them
};

// The prefixes the common virtual machines give their adapters. Sources: the IEEE
// registration authority's MA-L assignments (standards-oui.ieee.org) for those
// registered, and the products' own documentation for the two that are not
// assignments: 52:54:00, the locally administered prefix QEMU and libvirt generate
// addresses under, and 0A:00:27, VirtualBox's own prefix with the local bit set, on
// the host-only adapters it makes on the host. 08:00:27 is registered to PCS
// Systemtechnik GmbH, the company VirtualBox began at, and used by VirtualBox alone.
constexpr VirtualPrefix kVirtualPrefixes[] = {
    {{0x52, 0x54, 0x00}, "QEMU/KVM's virtual adapters"},
    {{0x00, 0x05, 0x69}, "VMware's virtual adapters"},
    {{0x00, 0x0C, 0x29}, "VMware's virtual adapters"},
    {{0x00, 0x1C, 0x14}, "VMware's virtual adapters"},
    {{0x00, 0x50, 0x56}, "VMware's virtual adapters"},
    {{0x08, 0x00, 0x27}, "VirtualBox's virtual adapters"},
    {{0x0A, 0x00, 0x27}, "VirtualBox's host-only adapters"},
    {{0x00, 0x15, 0x5D}, "Hyper-V's virtual adapters"},
    {{0x00, 0x16, 0x3E}, "Xen's virtual adapters"},
    {{0x00, 0x1C, 0x42}, "Parallels' virtual adapters"},
};

// Bit 1 of the first byte: the address was set by software, not assigned by a maker.
constexpr BYTE kLocallyAdministered = 0x02;

std::optional<int> HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return std::nullopt;
}

}  // namespace

std::vector<AdapterNote> AdapterAddressNotes(const std::array<BYTE, 6>& address) {
  std::vector<AdapterNote> notes;
  if (std::all_of(address.begin(), address.end(), [](BYTE b) { return b == 0; })) return notes;
  if (address[0] & kLocallyAdministered) {
    notes.push_back({"locally-administered", "adapter address is locally administered (randomised or virtual)"});
  }
  for (const VirtualPrefix& row : kVirtualPrefixes) {
    if (std::equal(std::begin(row.prefix), std::end(row.prefix), address.begin())) {
      notes.push_back({"virtual-adapter", std::string("adapter address belongs to ") + row.adapters});
      break;
    }
  }
  return notes;
}

std::vector<AdapterNote> AdapterAddressNotes(const CString& stored) {
  const std::u16string& text = stored.str();
  std::array<BYTE, 6> address{};
  if (text.size() != 17) return {};
  for (size_t i = 0; i < address.size(); ++i) {
    const size_t at = i * 3;
    if (i > 0 && text[at - 1] != u'-') return {};
    const auto high = HexDigit(text[at]);
    const auto low = HexDigit(text[at + 1]);
    if (!high || !low) return {};
    address[i] = static_cast<BYTE>(*high << 4 | *low);
  }
  return AdapterAddressNotes(address);
}
