#pragma once

// A file seam that makes one chosen call fail, on either platform, and passes every
// other call to the real one.

#include <cstdint>
#include <vector>

#include "classlib/file_system.h"

namespace testsupport {

struct FailingFileSystem : FileSystem {
  enum Call { kNone, kOpen, kRead, kWrite, kShortWrite, kFlush, kClose, kCreateTemporary, kCommit, kKind };
  /// Fails the nth call (1 = the first) of kind call with the system error number error.
  /// A failing close still closes, as the system's does; a short write writes half.
  FailingFileSystem(Call call = kNone, int nth = 1, int error = 0) : m_call(call), m_nth(nth), m_error(error) {}

  /// The byte count of every write asked for.
  std::vector<std::uint32_t> writes;

  Result<FileHandle> Open(const std::u16string& path, const FileOpenMode& mode) override {
    if (Hit(kOpen)) return Injected();
    return FileSystem::Open(path, mode);
  }
  Result<std::uint32_t> Read(FileHandle file, void* buffer, std::uint32_t count) override {
    if (Hit(kRead)) return Injected();
    return FileSystem::Read(file, buffer, count);
  }
  Result<std::uint32_t> Write(FileHandle file, const void* buffer, std::uint32_t count) override {
    writes.push_back(count);
    if (Hit(kWrite)) return Injected();
    if (Hit(kShortWrite)) return FileSystem::Write(file, buffer, count / 2);
    return FileSystem::Write(file, buffer, count);
  }
  Result<FileKind> Kind(FileHandle file) override {
    if (Hit(kKind)) return Injected();
    return FileSystem::Kind(file);
  }
  Result<void> Flush(FileHandle file) override {
    if (Hit(kFlush)) return Injected();
    return FileSystem::Flush(file);
  }
  Result<void> Close(FileHandle file) override {
    Result<void> closed = FileSystem::Close(file);
    if (Hit(kClose)) return Injected();
    return closed;
  }
  Result<FileReplacement> CreateTemporary(const std::u16string& target) override {
    if (Hit(kCreateTemporary)) return Injected();
    return FileSystem::CreateTemporary(target);
  }
  Result<void> Commit(const FileReplacement& replacement) override {
    if (Hit(kCommit)) return Injected();
    return FileSystem::Commit(replacement);
  }

 private:
  bool Hit(Call call) { return call == m_call && ++m_seen == m_nth; }
  Failed<SystemError> Injected() const { return Fail(SystemError{m_error}); }
  Call m_call;
  int m_nth;
  int m_error;
  int m_seen = 0;
};

}  // namespace testsupport
