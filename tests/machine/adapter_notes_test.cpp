#include "machine/adapter_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kLocal = "adapter address is locally administered (randomised or virtual)";

struct NoteCase {
  const char* stored;                     // the address as a request stores it
  std::vector<std::string> keys;          // the notes' keys, in order
  std::string virtualText;                // the virtual-adapter note's text, where there is one
};

// Each registered prefix once, the two unregistered ones with both notes, and the
// edges: a bit next to the local one, no address at all, real makers' addresses.
const NoteCase kCases[] = {
    {"52-54-00-12-34-56", {"locally-administered", "virtual-adapter"}, "adapter address belongs to QEMU/KVM's virtual adapters"},
    {"00-05-69-01-02-03", {"virtual-adapter"}, "adapter address belongs to VMware's virtual adapters"},
    {"00-0C-29-AB-CD-EF", {"virtual-adapter"}, "adapter address belongs to VMware's virtual adapters"},
    {"00-1C-14-00-00-01", {"virtual-adapter"}, "adapter address belongs to VMware's virtual adapters"},
    {"00-50-56-C0-00-08", {"virtual-adapter"}, "adapter address belongs to VMware's virtual adapters"},
    {"08-00-27-5E-8B-01", {"virtual-adapter"}, "adapter address belongs to VirtualBox's virtual adapters"},
    {"0A-00-27-00-00-0B", {"locally-administered", "virtual-adapter"}, "adapter address belongs to VirtualBox's host-only adapters"},
    {"00-15-5D-01-6F-02", {"virtual-adapter"}, "adapter address belongs to Hyper-V's virtual adapters"},
    {"00-16-3E-7A-10-44", {"virtual-adapter"}, "adapter address belongs to Xen's virtual adapters"},
    {"00-1C-42-9F-33-21", {"virtual-adapter"}, "adapter address belongs to Parallels' virtual adapters"},
    // Stored upper case, but a text in lower case means the same address.
    {"00-0c-29-ab-cd-ef", {"virtual-adapter"}, "adapter address belongs to VMware's virtual adapters"},
    // A randomised Wi-Fi address and a container's veth: local, no product.
    {"DA-A1-19-4E-22-7C", {"locally-administered"}, ""},
    {"02-42-AC-11-00-02", {"locally-administered"}, ""},
    // The group bit (bit 0) alone is not the local bit.
    {"01-00-5E-00-00-FB", {}, ""},
    {"03-00-00-00-00-01", {"locally-administered"}, ""},
    // A prefix of the table with the local bit set is another address altogether.
    {"02-50-56-C0-00-08", {"locally-administered"}, ""},
    // No address.
    {"00-00-00-00-00-00", {}, ""},
    // Real makers: Intel, Realtek, Apple.
    {"3C-97-0E-12-34-56", {}, ""},
    {"00-E0-4C-68-00-01", {}, ""},
    {"A4-83-E7-01-02-03", {}, ""},
    // Only the first three bytes are the prefix.
    {"00-00-00-52-54-00", {}, ""},
};

TEST(AdapterNotes, FromTheAddressTable) {
  for (const NoteCase& c : kCases) {
    SCOPED_TRACE(c.stored);
    const std::vector<AdapterNote> notes = AdapterAddressNotes(CString::FromUtf8(c.stored));
    std::vector<std::string> keys;
    for (const AdapterNote& note : notes) keys.push_back(note.key);
    EXPECT_EQ(keys, c.keys);
    for (const AdapterNote& note : notes) {
      if (note.key == "locally-administered") {
        EXPECT_EQ(note.text, kLocal);
      } else {
        EXPECT_EQ(note.text, c.virtualText);
      }
    }
  }
}

TEST(AdapterNotes, BytesAndStoredFormAgree) {
  // 1. the bytes themselves, 2. the same bytes in the stored form.
  const std::array<BYTE, 6> bytes{0x52, 0x54, 0x00, 0xAB, 0xCD, 0xEF};
  const auto fromBytes = AdapterAddressNotes(bytes);
  const auto fromText = AdapterAddressNotes(CString::FromUtf8("52-54-00-AB-CD-EF"));
  ASSERT_EQ(fromBytes.size(), 2u);
  ASSERT_EQ(fromText.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(fromBytes[i].key, fromText[i].key);
    EXPECT_EQ(fromBytes[i].text, fromText[i].text);
  }
}

TEST(AdapterNotes, TextsOfAnotherFormGiveNone) {
  // Each would read as a noted address if the form were not checked.
  for (const char* text : {"52-54-00-12-34", "52-54-00-12-34-56-78", "52:54:00:12:34:56", "52-54-00-12-34-5G",
                           "5-254-00-12-34-56", "", "52-54-00-12-34-56 "}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(AdapterAddressNotes(CString::FromUtf8(text)).empty());
  }
}

}  // namespace
