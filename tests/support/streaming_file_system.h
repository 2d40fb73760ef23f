#pragma once

// A file seam on which one path is a pipe that streams a given number of bytes, in
// pieces of a few kilobytes, then ends as the platform ends a pipe (a read of 0
// bytes, or with endOfPipe the failure that says the writer has gone). Every other
// path reaches the real file calls.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "classlib/file_system.h"

namespace testsupport {

struct StreamingFileSystem : FileSystem {
  StreamingFileSystem(std::u16string path, std::uint64_t bytes, bool endOfPipe = false)
      : m_path(std::move(path)), m_left(bytes), m_endOfPipe(endOfPipe) {}

  static constexpr FileHandle kStream = 4242;
  /// Bytes handed out so far.
  std::uint64_t served = 0;

  Result<FileKind> PathKind(const std::u16string& path) override {
    if (path != m_path) return FileSystem::PathKind(path);
    return FileKind::pipe;
  }
  Result<FileHandle> Open(const std::u16string& path, const FileOpenMode& mode) override {
    if (path != m_path) return FileSystem::Open(path, mode);
    return kStream;
  }
  Result<FileKind> Kind(FileHandle file) override {
    if (file != kStream) return FileSystem::Kind(file);
    return FileKind::pipe;
  }
  Result<std::uint32_t> Read(FileHandle file, void* buffer, std::uint32_t count) override {
    if (file != kStream) return FileSystem::Read(file, buffer, count);
    if (m_left == 0 && m_endOfPipe) return Fail(SystemError{file_error::kEndOfPipe});
    const auto done = static_cast<std::uint32_t>(std::min<std::uint64_t>({count, m_left, 5000}));
    std::memset(buffer, 'x', done);
    m_left -= done;
    served += done;
    return done;
  }
  Result<void> Close(FileHandle file) override {
    if (file == kStream) return {};
    return FileSystem::Close(file);
  }

 private:
  std::u16string m_path;
  std::uint64_t m_left;
  bool m_endOfPipe;
};

}  // namespace testsupport
