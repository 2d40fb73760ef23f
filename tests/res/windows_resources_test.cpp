// The resources of the Windows program, as windres compiles res/talvenor.rc into a
// .res file, read record by record and compared with the described template, icon
// group, version block and manifest. The expected bytes are written out from the
// described values and the documented record layouts, not taken from windres.

#include <gtest/gtest.h>

#include "tests/res/res_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace talvenor::test;

constexpr std::uint16_t kDialog = 5, kIcon = 3, kGroupIcon = 14, kVersion = 16, kManifest = 24;
constexpr std::uint16_t kUsEnglish = 1033;

class WindowsResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_resources = ReadResFile(ReadFile(TALVENOR_RES_FILE)); }

  static const Resource* Find(int type, int name) {
    for (const Resource& r : s_resources) {
      if (r.type == type && r.name == name) return &r;
    }
    return nullptr;
  }

  static std::vector<Resource> s_resources;
};
std::vector<Resource> WindowsResources::s_resources;

/// Little-endian writer for the expected bytes.
class Expect {
 public:
  Expect& W(std::uint32_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  Expect& D(std::uint32_t v) { return W(v & 0xFFFF).W(v >> 16); }
  Expect& B(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Expect& S(std::int16_t v) { return W(static_cast<std::uint16_t>(v)); }
  /// A zero-terminated UTF-16 text (ASCII here).
  Expect& T(const char* text) {
    for (; *text; ++text) W(static_cast<std::uint8_t>(*text));
    return W(0);
  }
  Expect& Align() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
    return *this;
  }
  Bytes bytes;
};

TEST_F(WindowsResources, TheSetOfResources) {
  std::map<std::pair<int, int>, std::uint16_t> seen;
  for (const Resource& r : s_resources) seen[{r.type, r.name}] = r.language;
  const std::map<std::pair<int, int>, std::uint16_t> expected = {
      {{kIcon, 1}, kUsEnglish},      {{kIcon, 2}, kUsEnglish},    {{kDialog, 102}, kUsEnglish},
      {{kGroupIcon, 128}, kUsEnglish}, {{kVersion, 1}, kUsEnglish}, {{kManifest, 1}, kUsEnglish},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(WindowsResources, DialogTemplateByteByByte) {
  const Resource* dialog = Find(kDialog, 102);
  ASSERT_NE(dialog, nullptr);

  Expect e;
  // DLGTEMPLATEEX: version 1, signature 0xFFFF, help id, extended style, style, count.
  e.W(1).W(0xFFFF).D(0).D(0x00040000).D(0x90C800C0).W(7);
  e.S(0).S(0).S(276).S(92);
  e.W(0).W(0).T("Zemora Key Request");          // no menu, the default class, caption
  e.W(8).W(0).B(0).B(1).T("MS Sans Serif");     // 8 point, weight 0, not italic, charset 1
  struct Item {
    std::uint32_t style;
    std::int16_t x, y, cx, cy;
    std::uint32_t id;
    std::uint16_t windowClass;
    const char* text;
  } const items[] = {
      {0x50810080, 78, 18, 182, 14, 1006, 0x0081, ""},
      {0x50810080, 78, 37, 181, 14, 1007, 0x0081, ""},
      {0x50010001, 7, 71, 141, 14, 1, 0x0080, "Save SoftKey Request File"},
      {0x50010000, 219, 71, 50, 14, 2, 0x0080, "Cancel"},
      {0x50020000, 47, 20, 20, 8, 0xFFFFFFFF, 0x0082, "Name"},
      {0x50020000, 37, 42, 30, 8, 0xFFFFFFFF, 0x0082, "Company"},
      {0x50000007, 7, 7, 262, 54, 0xFFFFFFFF, 0x0080, "User Information"},
  };
  for (const Item& i : items) {
    // DLGITEMTEMPLATEEX, each on a DWORD boundary: help id, extended style, style,
    // geometry, id as a DWORD, class as 0xFFFF + ordinal, text, no creation data.
    e.Align().D(0).D(0).D(i.style).S(i.x).S(i.y).S(i.cx).S(i.cy).D(i.id);
    e.W(0xFFFF).W(i.windowClass).T(i.text).W(0);
  }

  ASSERT_EQ(dialog->data.size(), e.bytes.size());
  for (size_t at = 0; at < e.bytes.size(); ++at) {
    ASSERT_EQ(dialog->data[at], e.bytes[at]) << "first difference at byte " << at;
  }
}

TEST_F(WindowsResources, IconGroupHoldsTheTwoWindowIconImages) {
  const Resource* group = Find(kGroupIcon, 128);
  ASSERT_NE(group, nullptr);
  const Bytes& g = group->data;
  ASSERT_EQ(g.size(), 6u + 2 * 14);  // GRPICONDIR and two 14-byte entries
  EXPECT_EQ(Word(g, 0), 0);          // reserved
  EXPECT_EQ(Word(g, 2), 1);          // icons
  ASSERT_EQ(Word(g, 4), 2);
  const int sizes[] = {32, 16};
  for (int n = 0; n < 2; ++n) {
    const size_t at = 6 + 14 * static_cast<size_t>(n);
    SCOPED_TRACE("image " + std::to_string(n + 1));
    EXPECT_EQ(g[at], sizes[n]);
    EXPECT_EQ(g[at + 1], sizes[n]);
    EXPECT_EQ(g[at + 2], 16);         // colours
    EXPECT_EQ(Word(g, at + 4), 1);    // planes
    EXPECT_EQ(Word(g, at + 6), 4);    // bits per pixel
    // The image the entry names is a 4-bit bitmap of that size (height counts the mask).
    const Resource* image = Find(kIcon, Word(g, at + 12));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->data.size(), Dword(g, at + 8));
    EXPECT_EQ(Dword(image->data, 0), 40u);  // BITMAPINFOHEADER
    EXPECT_EQ(Dword(image->data, 4), static_cast<std::uint32_t>(sizes[n]));
    EXPECT_EQ(Dword(image->data, 8), static_cast<std::uint32_t>(2 * sizes[n]));
    EXPECT_EQ(Word(image->data, 14), 4);
  }
}

TEST_F(WindowsResources, VersionBlock) {
  const Resource* version = Find(kVersion, 1);
  ASSERT_NE(version, nullptr);
  std::map<std::string, VersionNode> nodes;
  ReadVersionNodes(version->data, 0, version->data.size(), "", nodes);
  ASSERT_TRUE(nodes.count("VS_VERSION_INFO"));
  const Bytes& fixed = nodes["VS_VERSION_INFO"].value;
  ASSERT_EQ(fixed.size(), 52u);  // VS_FIXEDFILEINFO
  const std::uint32_t expected[] = {
      0xFEEF04BD, 0x00010000,                       // signature, structure version
      (2009u << 16) | 4, (4u << 16) | 0,            // file version 2009.4.4.0
      (2009u << 16) | 4, (4u << 16) | 0,            // product version 2009.4.4.0
      0x3F, 0, 0x00000004, 1, 0, 0, 0,              // mask, flags, VOS__WINDOWS32, VFT_APP
  };
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(Dword(fixed, 4 * i), expected[i]) << "field " << i;

  const std::string table = "VS_VERSION_INFO/StringFileInfo/040904b0/";
  size_t keys = 0;
  for (const auto& [path, node] : nodes) keys += path.rfind(table, 0) == 0 ? 1 : 0;
  EXPECT_EQ(keys, 8u);
  for (const char* key : {"FileVersion", "ProductVersion"}) {
    EXPECT_EQ(Utf16Text(nodes[table + key].value), "2009.04.04") << key;
  }
  EXPECT_EQ(Utf16Text(nodes[table + "OriginalFilename"].value), "talvenor.exe");
  for (const char* key : {"CompanyName", "FileDescription", "InternalName", "ProductName", "LegalCopyright"}) {
    EXPECT_FALSE(Utf16Text(nodes[table + key].value).empty()) << key;
  }
  const Bytes& translation = nodes["VS_VERSION_INFO/VarFileInfo/Translation"].value;
  ASSERT_EQ(translation.size(), 4u);
  EXPECT_EQ(Word(translation, 0), 0x0409);
  EXPECT_EQ(Word(translation, 2), 1200);
}

TEST_F(WindowsResources, ManifestAsksForCommonControls6Only) {
  const Resource* manifest = Find(kManifest, 1);
  ASSERT_NE(manifest, nullptr);
  const std::string xml(manifest->data.begin(), manifest->data.end());
  for (const char* part : {"manifestVersion=\"1.0\"", "type=\"win32\"", "name=\"Microsoft.Windows.Common-Controls\"",
                           "version=\"6.0.0.0\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\""}) {
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  }
  // "x86" in a 32-bit program, "*" in a 64-bit one: the build's own width.
  const std::string architecture = std::string("processorArchitecture=\"") + TALVENOR_MANIFEST_ARCHITECTURE + "\"";
  EXPECT_NE(xml.find(architecture), std::string::npos) << architecture;
  EXPECT_EQ(xml.find("processorArchitecture"), xml.rfind("processorArchitecture"));
  EXPECT_EQ(xml.find("<dependency>"), xml.rfind("<dependency>"));  // a single dependency
  EXPECT_EQ(xml.find("requestedExecutionLevel"), std::string::npos);
  EXPECT_EQ(xml.find("trustInfo"), std::string::npos);
}

// The installer's icon: the window icon's two images and the larger ones the desktop
// asks for, from the same drawing.
TEST(InstallerIcon, HoldsEveryDesktopSize) {
  const Bytes ico = ReadFile(TALVENOR_INSTALLER_ICON);
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(Word(ico, 0), 0);
  EXPECT_EQ(Word(ico, 2), 1);
  std::vector<int> sizes;
  for (size_t n = 0; n < Word(ico, 4); ++n) {
    const size_t at = 6 + 16 * n;  // ICONDIRENTRY; a width byte of 0 means 256
    sizes.push_back(ico.at(at) == 0 ? 256 : ico.at(at));
    EXPECT_EQ(ico.at(at), ico.at(at + 1));
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128, 256}));
}

}  // namespace
