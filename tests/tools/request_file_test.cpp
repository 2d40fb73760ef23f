// The reader's request files and the key setting when a read fails, through the file
// seam: the same cases on every platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "classlib/cmemfile.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/sample_records.h"
#include "tests/support/scoped_seams.h"
#include "tests/support/streaming_file_system.h"
#include "tests/support/temp_folder.h"
#include "reader/read_request.h"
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
      read = got.has_value();
      if (!got) reason = got.error().message;
    }
    EXPECT_FALSE(read) << nth;
    EXPECT_EQ(reason, request.string() + " cannot be read: " + FileErrorText(file_error::kIo)) << nth;

    std::string keyMessage = "read";
    {
      FailingFileSystem files(FailingFileSystem::kRead, nth, file_error::kIo);
      const testsupport::ScopedFileSystem scope(&files);
      if (const auto loaded = LoadRequestKey(key); !loaded) keyMessage = loaded.error().message;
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
  EXPECT_EQ(read.error().message, std::string(TALVENOR_NULL_DEVICE) + " is a device, not a request file");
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
    const bool read = got.has_value();
    const std::string reason = got ? std::string() : got.error().message;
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
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(file.GetLength(), 70003u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()) + 70000, 3), "end");
}

}  // namespace

// Bytes that do not begin as a request does are named for the maker, whatever their
// load ran into; a request that begins so and is cut off keeps the archive's words.
TEST(RequestLoading, NoRequestIsToldFromARequestCutOff) {
  ArchiveCryptic cipher(RequestKey::Load().value());
  MachineTag filled;
  testsupport::FillSampleRecord(filled);
  const std::vector<BYTE> request = EncodeRequest(filled, cipher);
  std::vector<BYTE> otherKey = RequestKey::Load().value().Bytes();
  std::rotate(otherKey.begin(), otherKey.begin() + 1, otherKey.end());
  ArchiveCryptic otherCipher{RequestKey(otherKey)};
  const std::string text = "Dear maker,\nplease send the key.\n";
  // The first 12 bytes of a request with no processor serial number: leading byte,
  // tag word, flag, the marker of its text; then any bytes given.
  auto start = [&](BYTE lead, BYTE flag, std::initializer_list<BYTE> marker) {
    std::vector<BYTE> plain{lead, 0, 0, 0, 0, flag, 0, 0, 0};
    plain.insert(plain.end(), marker);
    return Encipher(plain, cipher);
  };
  const std::string pastEnd = "An attempt was made to access r.qrx past its end.";
  const std::string notARequest = "r.qrx: not a request file, or made with another request key";
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    std::string reason;
    std::string cause;  // the archive's words kept beside the reason; "*": any naming the file
  };
  const Case cases[] = {
      {"cut off after 40 bytes", std::vector<BYTE>(request.begin(), request.begin() + 40), pastEnd, ""},
      {"cut off after the first byte", std::vector<BYTE>(request.begin(), request.begin() + 1), pastEnd, ""},
      {"the start, flag 0", start(0x00, 0, {0xFF, 0xFE, 0xFF}), pastEnd, ""},
      {"the start, flag 1", start(0x00, 1, {0xFF, 0xFE, 0xFF}), pastEnd, ""},
      {"the start, a flag the listing doubts", start(0x00, 2, {0xFF, 0xFE, 0xFF}), pastEnd, ""},
      {"empty", {}, notARequest, pastEnd},
      {"leading byte 01", start(0x01, 1, {0xFF, 0xFE, 0xFF}), notARequest, pastEnd},
      {"an 8-bit string, which no request holds", start(0x00, 1, {0x05, 'a', 'b'}), notARequest, pastEnd},
      {"a text", std::vector<BYTE>(text.begin(), text.end()), notARequest, "*"},
      {"another key", EncodeRequest(filled, otherCipher), notARequest, "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MachineTag tag;
    const RequestResult loaded = LoadRequest(c.bytes, cipher, tag, "r.qrx");
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().message, c.reason);
    if (c.cause == "*") {
      EXPECT_NE(loaded.error().archiveCause.find("r.qrx"), std::string::npos) << loaded.error().archiveCause;
    } else {
      EXPECT_EQ(loaded.error().archiveCause, c.cause);
    }
  }
  // Read whole, the same request loads.
  MachineTag tag;
  EXPECT_TRUE(LoadRequest(request, cipher, tag, "r.qrx").has_value());
}
