// A mailbox is read one message at a time: the peak resident memory grows by a few
// times its largest message, never by the mailbox's size.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "intake/intake.h"
#include "tests/intake/intake_fixtures.h"
#include "tests/support/temp_folder.h"
// After the class library's headers: GLib makes TRUE and FALSE macros.
#include <glib.h>

namespace {

using namespace intaketest;

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(IntakeMemory, ALargeMailboxIsReadInTheMemoryOfItsLargestMessage) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer holds freed memory back (its quarantine) so that a use after free is
  // seen: the resident peak then grows with everything read, by design.
  GTEST_SKIP() << "the peak is measured in the build without AddressSanitizer";
#endif
  // 160 messages, each with a request of 1 MiB in base64: about 220 MB of mailbox.
  constexpr int kMessages = 160;
  std::string request = kMagic;
  for (unsigned i = 0; request.size() < (1u << 20); ++i) request += static_cast<char>((i * 2654435761u) >> 24);
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(request.data()), request.size());
  std::string body = encoded;
  g_free(encoded);
  for (std::size_t at = 76; at < body.size(); at += 77) body.insert(at, "\n");

  const testsupport::TempFolder folder("intake-memory");
  const auto path = folder.path() / "large.mbox";
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 1; i <= kMessages; ++i) {
      out << "From a@example.org Tue Mar  5 09:12:44 2024\n"
          << "From: a@example.org\nMessage-ID: <" << i << "@example.org>\n"
          << "Content-Type: application/octet-stream; name=\"ZEMRequest.qrx\"\n"
          << "Content-Transfer-Encoding: base64\n\n"
          << body << "\n\n";
    }
  }
  const std::uint64_t mailboxBytes = std::filesystem::file_size(path);
  const std::uint64_t messageBytes = mailboxBytes / kMessages;
  body.clear();
  body.shrink_to_fit();

  const long before = PeakKiB();
  int requests = 0;
  const auto read = ReadIntake(FileSystemPath(path), LooksLikeTestRequest, [&](IntakeItem&& item) {
    if (item.kind == IntakeItem::request && item.bytes == request) ++requests;
  });
  const long grown = PeakKiB() - before;
  RecordProperty("peak_growth_kib", std::to_string(grown));
  ASSERT_TRUE(read.has_value()) << RefusalText(read.error());
  EXPECT_EQ(requests, kMessages);
  // The message, GMime's copy and parse of it, the decoded attachment: well under
  // 16 of them, and far under the mailbox (over 200 of them).
  EXPECT_LT(static_cast<std::uint64_t>(grown) * 1024, 16 * messageBytes)
      << "peak grew by " << grown << " KiB for a mailbox of " << mailboxBytes << " bytes, messages of "
      << messageBytes;
}

}  // namespace
