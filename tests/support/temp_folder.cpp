#include "tests/support/temp_folder.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <fstream>
#include <iterator>
#include <system_error>

namespace testsupport {

TempFolder::TempFolder(const std::string& label) {
  // The same short root everywhere on Linux, so that tests of path lengths know it.
  const std::filesystem::path root = TALVENOR_TEST_TEMP_ROOT[0] ? std::filesystem::path(TALVENOR_TEST_TEMP_ROOT)
                                                                : std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x", static_cast<unsigned>(random() & 0xFFFFFF));
    const std::filesystem::path candidate = root / ("talvenor-" + label + "-" + suffix);
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      m_path = candidate;
      return;
    }
    if (ec) throw std::system_error(ec, "cannot make " + candidate.string());
  }
  throw std::system_error(std::make_error_code(std::errc::file_exists), "no free temporary folder name");
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempFolder::Write(const std::filesystem::path& relative, const std::string& text) const {
  const std::filesystem::path file = m_path / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

std::size_t TempFolder::EntryCount() const {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(m_path), std::filesystem::directory_iterator()));
}

}  // namespace testsupport
