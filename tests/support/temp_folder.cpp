#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace testsupport {

TempFolder::TempFolder(const std::string& label) {
  std::string pattern = "/tmp/talvenor-" + label + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  m_path = pattern;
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
