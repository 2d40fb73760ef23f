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

  bool PathKind(const std::u16string& path, FileKind& kind, int& error) override {
    if (path != m_path) return FileSystem::PathKind(path, kind, error);
    kind = FileKind::pipe;
    return true;
  }
  bool Open(const std::u16string& path, const FileOpenMode& mode, FileHandle& file, int& error) override {
    if (path != m_path) return FileSystem::Open(path, mode, file, error);
    file = kStream;
    return true;
  }
  bool Kind(FileHandle file, FileKind& kind, int& error) override {
    if (file != kStream) return FileSystem::Kind(file, kind, error);
    kind = FileKind::pipe;
    return true;
  }
  bool Read(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t& done, int& error) override {
    if (file != kStream) return FileSystem::Read(file, buffer, count, done, error);
    if (m_left == 0 && m_endOfPipe) return error = file_error::kEndOfPipe, false;
    done = static_cast<std::uint32_t>(std::min<std::uint64_t>({count, m_left, 5000}));
    std::memset(buffer, 'x', done);
    m_left -= done;
    served += done;
    return true;
  }
  bool Close(FileHandle file, int& error) override { return file == kStream || FileSystem::Close(file, error); }

 private:
  std::u16string m_path;
  std::uint64_t m_left;
  bool m_endOfPipe;
};

}  // namespace testsupport
