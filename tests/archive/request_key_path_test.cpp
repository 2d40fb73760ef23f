// The request key setting under a path with letters outside every 8-bit code page:
// found, read, and named in its messages as UTF-8 on every platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "archive/request_key.h"

namespace fs = std::filesystem;

namespace {

class KeyPath : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir = fs::temp_directory_path() / fs::path(u"talvenor-key-\u03a9\u043c\u00e9-" + std::u16string(1, static_cast<char16_t>(u'a' + random() % 26)));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  static std::string Utf8(const fs::path& p) {
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
  }
  fs::path dir;
};

TEST_F(KeyPath, MessagesNameThePathInUtf8) {
  const fs::path missing = dir / "request.key";
  const auto fromMissing = LoadRequestKey(missing);
  ASSERT_FALSE(fromMissing);
  EXPECT_EQ(fromMissing.error().message, "request key setting " + Utf8(missing) + " is missing");
  const auto fromFolder = LoadRequestKey(dir);
  ASSERT_FALSE(fromFolder);
  EXPECT_EQ(fromFolder.error().message, "request key setting " + Utf8(dir) + " is a folder, not a file");
}

TEST_F(KeyPath, KeyIsReadFromThere) {
  const fs::path file = dir / "request.key";
  {
    std::ofstream out(file, std::ios::binary);
    for (size_t i = 0; i < kRequestKeyLength; ++i) out << "a5";
  }
  const std::vector<BYTE> key = LoadRequestKey(file).value();
  ASSERT_EQ(key.size(), kRequestKeyLength);
  EXPECT_EQ(key[0], 0xA5);
}

}  // namespace
