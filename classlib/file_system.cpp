// The file calls in force; each platform's side defines the default calls.
#include "classlib/file_system.h"

namespace {
FileSystem g_default;
FileSystem* g_current = &g_default;
}  // namespace

FileSystem& FileSystem::Current() { return *g_current; }

FileSystem* FileSystem::Install(FileSystem* calls) {
  FileSystem* previous = g_current == &g_default ? nullptr : g_current;
  g_current = calls ? calls : &g_default;
  return previous;
}

OwnedFile::~OwnedFile() {
  if (m_file != kNoFile) (void)FileSystem::Current().Close(m_file);
}
