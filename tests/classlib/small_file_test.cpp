// The bounded small-file read through the file seam: every outcome, on every
// platform.
#include "classlib/small_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "classlib/file_system.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/scoped_seams.h"
#include "tests/support/streaming_file_system.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::FailingFileSystem;
using testsupport::StreamingFileSystem;
using What = SmallFileError::What;
// Nothing: every byte read.
using Outcome = std::optional<What>;

constexpr std::uint64_t kLimit = 8;

struct Got {
  bool read = false;
  SmallFileError outcome;
  std::string bytes;
};

Got Read(const std::u16string& path, SmallFileKind kind, FileSystem* files = nullptr) {
  const testsupport::ScopedFileSystem scope(files);
  Got result;
  CMemFile bytes;
  const SmallFileRead read = ReadSmallFile(path, kLimit, kind, bytes);
  result.read = read.has_value();
  if (!read) result.outcome = read.error();
  result.bytes.assign(reinterpret_cast<const char*>(bytes.Data()), bytes.DataSize());
  return result;
}

TEST(ReadSmallFile, GivesEachOutcomeWithTheSystemsError) {
  testsupport::TempFolder temp("small");
  const std::u16string full = FileSystemPath(temp.Write("full", "12345678"));
  const std::u16string over = FileSystemPath(temp.Write("over", "123456789"));
  const std::u16string folder = FileSystemPath(temp.path());
  const std::u16string missing = FileSystemPath(temp.path() / "missing");
  const std::u16string device = FileSystemPath(TALVENOR_NULL_DEVICE);
  constexpr auto regular = SmallFileKind::regularFile, stream = SmallFileKind::fileOrPipe;
  struct Case {
    const char* what;
    std::u16string path;
    SmallFileKind kind;
    FailingFileSystem::Call fail;
    Outcome outcome;
    int error;  // checked where not 0
  };
  const Case cases[] = {
      {"the limit exactly", full, regular, FailingFileSystem::kNone, Outcome(), 0},
      {"the limit exactly, as a stream", full, stream, FailingFileSystem::kNone, Outcome(), 0},
      {"one byte more", over, regular, FailingFileSystem::kNone, What::tooLarge, 0},
      {"one byte more, as a stream", over, stream, FailingFileSystem::kNone, What::tooLarge, 0},
      {"a missing file", missing, regular, FailingFileSystem::kNone, What::missing, 0},
      {"a folder", folder, stream, FailingFileSystem::kNone, What::folder, 0},
      {"the null device where a file is wanted", device, regular, FailingFileSystem::kNone, What::notRegular, 0},
      {"the null device where a stream will do", device, stream, FailingFileSystem::kNone, What::device, 0},
      {"a failed open", full, regular, FailingFileSystem::kOpen, What::cannotOpen, file_error::kAccessDenied},
      {"a failed read", full, stream, FailingFileSystem::kRead, What::cannotRead, file_error::kAccessDenied},
      {"a kind that cannot be asked", full, regular, FailingFileSystem::kKind, What::cannotAsk,
       file_error::kAccessDenied},
      {"a kind that cannot be asked, as a stream", full, stream, FailingFileSystem::kKind, Outcome(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailingFileSystem files(c.fail, 1, file_error::kAccessDenied);
    const Got result = Read(c.path, c.kind, &files);
    EXPECT_EQ(result.read, c.outcome == Outcome());
    if (c.outcome) {
      EXPECT_EQ(result.outcome.what, *c.outcome);
    }
    if (c.error != 0) {
      EXPECT_EQ(result.outcome.error, c.error);
    }
    if (c.outcome == What::missing) {
      EXPECT_TRUE(IsMissingFileError(result.outcome.error)) << result.outcome.error;
    }
    EXPECT_EQ(result.bytes, c.outcome == Outcome() ? "12345678" : "");
  }
}

// A pipe has no size: only the count of bytes read ends it, at the first byte past
// the limit, however its end is signalled.
TEST(ReadSmallFile, StreamEndsAtTheFirstBytePastTheLimit) {
  for (const bool endOfPipe : {false, true}) {
    SCOPED_TRACE(endOfPipe ? "the writer gone" : "a read of 0 bytes");
    StreamingFileSystem exact(u"pipe", kLimit, endOfPipe);
    const Got full = Read(u"pipe", SmallFileKind::fileOrPipe, &exact);
    EXPECT_TRUE(full.read);
    EXPECT_EQ(full.bytes, std::string(kLimit, 'x'));

    StreamingFileSystem endless(u"pipe", UINT64_MAX, endOfPipe);
    const Got over = Read(u"pipe", SmallFileKind::fileOrPipe, &endless);
    EXPECT_EQ(over.outcome.what, What::tooLarge);
    EXPECT_EQ(endless.served, kLimit + 1);

    StreamingFileSystem pipe(u"pipe", 1, endOfPipe);
    EXPECT_EQ(Read(u"pipe", SmallFileKind::regularFile, &pipe).outcome.what, What::notRegular);
    EXPECT_EQ(pipe.served, 0u);
  }
}

}  // namespace
