// The version block of each built Windows program, read back out of the program
// itself (tests/res/extract_resources.cmake): the fields that inventories and
// application-control rules read, the same versions in every program and the same
// as --version gives.

#include <gtest/gtest.h>

#include "tests/res/res_file.h"
#include "talvenor_version.h"

#include <set>
#include <string>

namespace {

using namespace talvenor::test;

constexpr int kVersion = 16;

struct Program {
  const char* file;
  const char* description;
};
constexpr Program kPrograms[] = {
    {"talvenor.exe", "Talvenor"},
    {"talvenor-read.exe", "Talvenor request file reader"},
    {"talvenor-request.exe", "Talvenor request writer (command line)"},
};

std::map<std::string, VersionNode> VersionNodesOf(const std::string& file) {
  const std::string res = std::string(TALVENOR_PROGRAM_RES_DIR) + "/" + file.substr(0, file.rfind('.')) + ".res";
  const Bytes bytes = ReadFile(res.c_str());
  if (bytes.empty()) ADD_FAILURE() << "no resources read out of " << file << " (" << res << ")";
  const Resource* version = nullptr;
  int versions = 0;
  const std::vector<Resource> resources = ReadResFile(bytes);
  for (const Resource& r : resources) {
    if (r.type != kVersion) continue;
    ++versions;
    version = &r;
  }
  std::map<std::string, VersionNode> nodes;
  if (versions != 1) {
    ADD_FAILURE() << file << " has " << versions << " version blocks";
    return nodes;
  }
  // The language is not checked here: windres writes 0 for every record it reads
  // out of a program (the script's own .res, windows_resources_test, has it).
  EXPECT_EQ(version->name, 1);
  ReadVersionNodes(version->data, 0, version->data.size(), "", nodes);
  return nodes;
}

TEST(ProgramVersionBlocks, EachProgramNamesItselfWithTheProductsVersions) {
  const std::uint32_t high = talvenor::kVersionMajor << 16 | talvenor::kVersionMinor;
  const std::uint32_t low = talvenor::kVersionPatch << 16 | talvenor::kVersionTweak;
  const std::string table = "VS_VERSION_INFO/StringFileInfo/040904b0/";
  std::set<std::string> descriptions;
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.file);
    std::map<std::string, VersionNode> nodes = VersionNodesOf(program.file);
    ASSERT_TRUE(nodes.count("VS_VERSION_INFO"));
    const Bytes& fixed = nodes["VS_VERSION_INFO"].value;
    ASSERT_EQ(fixed.size(), 52u);  // VS_FIXEDFILEINFO
    EXPECT_EQ(Dword(fixed, 0), 0xFEEF04BDu);
    EXPECT_EQ(Dword(fixed, 8), high) << "file version";
    EXPECT_EQ(Dword(fixed, 12), low) << "file version";
    EXPECT_EQ(Dword(fixed, 16), high) << "product version";
    EXPECT_EQ(Dword(fixed, 20), low) << "product version";
    EXPECT_EQ(Dword(fixed, 32), 0x00000004u);  // VOS__WINDOWS32
    EXPECT_EQ(Dword(fixed, 36), 1u);           // VFT_APP

    EXPECT_EQ(Utf16Text(nodes[table + "FileDescription"].value), program.description);
    EXPECT_EQ(Utf16Text(nodes[table + "OriginalFilename"].value), program.file);
    EXPECT_EQ(Utf16Text(nodes[table + "ProductName"].value), "Talvenor");
    EXPECT_EQ(Utf16Text(nodes[table + "CompanyName"].value), "Zemora");
    for (const char* key : {"FileVersion", "ProductVersion"}) {
      EXPECT_EQ(Utf16Text(nodes[table + key].value), talvenor::kVersionText) << key;
    }
    EXPECT_FALSE(Utf16Text(nodes[table + "InternalName"].value).empty());
    const Bytes& translation = nodes["VS_VERSION_INFO/VarFileInfo/Translation"].value;
    ASSERT_EQ(translation.size(), 4u);
    EXPECT_EQ(Word(translation, 0), 0x0409);
    EXPECT_EQ(Word(translation, 2), 1200);
    descriptions.insert(program.description);
  }
  EXPECT_EQ(descriptions.size(), std::size(kPrograms)) << "two programs describe themselves alike";
}

}  // namespace
