#pragma once

// What the tests of ArchiveCryptic share: a key setting of known bytes in a fresh
// folder, and the message boxes shown meanwhile.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_cryptic.h"
#include "archive/request_key.h"
#include "archive_test_util.h"
#include "classlib/messagebox.h"
#include "tests/support/scoped_seams.h"
#include "tests/support/temp_folder.h"

namespace cryptic_test {

namespace fs = std::filesystem;

// A record that stores the given bytes and nothing else.
class RawRecord : public CObject {
 public:
  explicit RawRecord(Bytes bytes) : m_bytes(std::move(bytes)) {}
  void Serialize(CArchive& ar) override { ar.Write(m_bytes.data(), static_cast<UINT>(m_bytes.size())); }
  Bytes m_bytes;
};

inline Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(i * 37 + 11);
  return b;
}

inline BYTE TestKeyByte(size_t i) { return static_cast<BYTE>(i * 7 + 3); }

inline std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CrypticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string key = "# a key for tests\n";
    for (size_t i = 0; i < kRequestKeyLength; ++i) {
      char pair[4];
      std::snprintf(pair, sizeof pair, "%02x%c", TestKeyByte(i), i % 16 == 15 ? '\n' : ' ');
      key += pair;
    }
    m_temp.Write("test.key", key);
  }
  size_t EntryCount() const { return m_temp.EntryCount(); }

  struct Box {
    CString text;
    UINT type, help;
  };
  testsupport::TempFolder m_temp{"cryptic"};
  const fs::path dir = m_temp.path();
  std::vector<Box> boxes;
  testsupport::ScopedMessageBoxHandler m_boxes{[this](const CString& text, UINT type, UINT help) {
    boxes.push_back({text, type, help});
    return IDOK;
  }};
};

}  // namespace cryptic_test
