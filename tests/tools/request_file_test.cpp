// The reader's request files and the key setting when a read fails, through the file
// seam: the same cases on every platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/request_key.h"
#include "classlib/cmemfile.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/scoped_seams.h"
#include "tests/support/streaming_file_system.h"
#include "tests/support/temp_folder.h"
#include "reader/request_file.h"

namespace {

using testsupport::FailingFileSystem;

TEST(RequestFileReading, AFailedReadIsReportedWithTheFileAndTheSystemsReason) {
  testsupport::TempFolder temp("reading");
  const std::filesystem::path request = temp.Write("r.qrx", "abc");
  const std::filesystem::path key = temp.Write("k.key", "00");
  // The first read fails, or the one after the whole file has come in.
  for (const int nth : {1, 2}) {
    CMemFile file;
    std::string reason;
    bool read = true;
    {
      FailingFileSystem files(FailingFileSystem::kRead, nth, file_error::kIo);
      const testsupport::ScopedFileSystem scope(&files);
      const RequestResult got = ReadRequestFile(request.string(), file);
      read = got.ok();
      if (!got) reason = got.failure().reason;
    }
    EXPECT_FALSE(read) << nth;
    EXPECT_EQ(reason, request.string() + " cannot be read: " + FileErrorText(file_error::kIo)) << nth;

    std::string keyMessage = "read";
    {
      FailingFileSystem files(FailingFileSystem::kRead, nth, file_error::kIo);
      const testsupport::ScopedFileSystem scope(&files);
      if (const auto loaded = LoadRequestKey(key); !loaded) keyMessage = loaded.failure().message;
    }
    EXPECT_EQ(keyMessage, "request key setting " + key.string() + " cannot be read: " + FileErrorText(file_error::kIo))
        << nth;
  }
}

// The system's null device (TALVENOR_NULL_DEVICE) stands for every device: a
// terminal or a serial port would be read for ever.
TEST(RequestFileReading, ADeviceIsRefused) {
  CMemFile file;
  const RequestResult read = ReadRequestFile(TALVENOR_NULL_DEVICE, file);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.failure().reason, std::string(TALVENOR_NULL_DEVICE) + " is a device, not a request file");
}

// A pipe has no size to check first: the count of bytes read takes exactly 16 MiB
// and refuses the byte after.
TEST(RequestFileReading, AStreamIsReadUpToTheLimitExactly) {
  for (const unsigned long long extra : {0ull, 1ull}) {
    SCOPED_TRACE(extra);
    testsupport::StreamingFileSystem stream(u"stream.qrx", kMaxRequestBytes + extra);
    const testsupport::ScopedFileSystem scope(&stream);
    CMemFile file;
    const RequestResult got = ReadRequestFile("stream.qrx", file);
    const bool read = got.ok();
    const std::string reason = got ? std::string() : got.failure().reason;
    EXPECT_EQ(read, extra == 0) << reason;
    EXPECT_EQ(reason, extra == 0 ? "" : "stream.qrx is larger than 16 MiB, the most a request file may hold");
    if (extra == 0) {
      EXPECT_EQ(file.GetLength(), kMaxRequestBytes);
    }
    EXPECT_EQ(stream.served, kMaxRequestBytes + extra);
  }
}

TEST(RequestFileReading, AFileThatReadsWellIsReadWhole) {
  testsupport::TempFolder temp("reading");
  const std::filesystem::path request = temp.Write("r.qrx", std::string(70000, 'x') + "end");
  FailingFileSystem files;
  const testsupport::ScopedFileSystem scope(&files);
  CMemFile file;
  const RequestResult read = ReadRequestFile(request.string(), file);
  ASSERT_TRUE(read) << read.failure().reason;
  ASSERT_EQ(file.GetLength(), 70003u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()) + 70000, 3), "end");
}

}  // namespace
