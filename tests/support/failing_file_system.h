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

  bool Open(const std::u16string& path, const FileOpenMode& mode, FileHandle& file, int& error) override {
    return !Hit(kOpen, error) && FileSystem::Open(path, mode, file, error);
  }
  bool Read(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t& done, int& error) override {
    return !Hit(kRead, error) && FileSystem::Read(file, buffer, count, done, error);
  }
  bool Write(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t& done, int& error) override {
    writes.push_back(count);
    if (Hit(kWrite, error)) return false;
    int unused = 0;
    if (Hit(kShortWrite, unused)) return FileSystem::Write(file, buffer, count / 2, done, error);
    return FileSystem::Write(file, buffer, count, done, error);
  }
  bool Kind(FileHandle file, FileKind& kind, int& error) override {
    return !Hit(kKind, error) && FileSystem::Kind(file, kind, error);
  }
  bool Flush(FileHandle file, int& error) override { return !Hit(kFlush, error) && FileSystem::Flush(file, error); }
  bool Close(FileHandle file, int& error) override {
    const bool closed = FileSystem::Close(file, error);
    return !Hit(kClose, error) && closed;
  }
  bool CreateTemporary(const std::u16string& target, FileReplacement& replacement, int& error) override {
    return !Hit(kCreateTemporary, error) && FileSystem::CreateTemporary(target, replacement, error);
  }
  bool Commit(const FileReplacement& replacement, int& error) override {
    return !Hit(kCommit, error) && FileSystem::Commit(replacement, error);
  }

 private:
  bool Hit(Call call, int& error) {
    if (call != m_call || ++m_seen != m_nth) return false;
    error = m_error;
    return true;
  }
  Call m_call;
  int m_nth;
  int m_error;
  int m_seen = 0;
};

}  // namespace testsupport
