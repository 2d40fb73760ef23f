// ArchiveCryptic where only POSIX has the case: links and modes of a rewritten
// request, FIFOs, devices and unreadable folders as key settings.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cryptic_fixture.h"

namespace fs = std::filesystem;
using namespace cryptic_test;

namespace {

TEST_F(CrypticTest, RewritingARequestChangesNothingButItsContents) {
  // A private request reached through a link: the link, the mode and the file's
  // other name all stay, and the contents are those of a request written afresh.
  std::ofstream(dir / "private.qrx") << "the old request";
  ASSERT_EQ(::chmod((dir / "private.qrx").c_str(), 0600), 0);
  fs::create_symlink("private.qrx", dir / "r.qrx");
  RawRecord record(Pattern(450));
  auto store = [&](const fs::path& path) {
    ArchiveCryptic writer(dir / "test.key");
    writer.m_strPathName = CString::FromUtf8(path.string());
    writer.m_pObject = &record;
    EXPECT_EQ(writer.Store(), 1);
  };
  store(dir / "r.qrx");
  store(dir / "fresh.qrx");
  EXPECT_TRUE(fs::is_symlink(dir / "r.qrx"));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "private.qrx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadAll(dir / "private.qrx"), ReadAll(dir / "fresh.qrx"));
  EXPECT_EQ(EntryCount(), 4u);  // the key, the link, the file and the fresh request
  EXPECT_TRUE(boxes.empty());
}

// Saving to a shared folder such as /tmp where another user has planted a link to a
// file of ours is an open failure, as a write through the link is for the kernel:
// the box, 0, and nothing changed.
TEST_F(CrypticTest, ALinkPlantedByAnotherUserIsAnOpenFailure) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user is made from root only";
  constexpr uid_t kNobody = 65534;
  fs::create_directory(dir / "shared");
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  std::ofstream(dir / "mine.qrx") << "my own file";
  fs::create_symlink(dir / "mine.qrx", dir / "shared" / "ZEMRequest.qrx");
  ASSERT_EQ(::lchown((dir / "shared" / "ZEMRequest.qrx").c_str(), kNobody, kNobody), 0);
  RawRecord record(Pattern(10));
  ArchiveCryptic writer(dir / "test.key");
  writer.m_strPathName = CString::FromUtf8((dir / "shared" / "ZEMRequest.qrx").string());
  writer.m_pObject = &record;
  EXPECT_EQ(writer.Store(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Could not open file.");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(ReadAll(dir / "mine.qrx"), "my own file");
  EXPECT_TRUE(fs::is_symlink(dir / "shared" / "ZEMRequest.qrx"));
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir / "shared"), {})), 1u);
}

// Only a regular file of bounded size is read as a setting, and a failure to reach
// it names the system's reason: "missing" is kept for a name that does not exist.
TEST_F(CrypticTest, KeySettingThatIsNoPlainFileIsRefusedWithItsReason) {
  const std::string limit = std::to_string(kRequestKeyFileLimit);
  ASSERT_EQ(::mkfifo((dir / "fifo.key").c_str(), 0600), 0);
  fs::create_symlink("loop.key", dir / "loop.key");
  std::ofstream(dir / "plain") << "ab";
  {
    std::ofstream big(dir / "big.key");
    big.seekp(static_cast<std::streamoff>(kRequestKeyFileLimit));
    big.put(' ');
  }
  struct Case {
    fs::path path;
    std::string said;  // what follows "request key setting <path> "
  } cases[] = {
      {dir / "fifo.key", "is not a regular file"},  // must not wait for a writer
      {"/dev/zero", "is not a regular file"},
      {dir / "loop.key", "cannot be opened: " + std::string(std::strerror(ELOOP))},
      {dir / "plain" / "x.key", "cannot be opened: " + std::string(std::strerror(ENOTDIR))},
      {dir / "big.key", "is larger than " + limit + " bytes, too large for a key setting"},
  };
  for (const auto& c : cases) {
    try {
      ArchiveCryptic writer(c.path);
      ADD_FAILURE() << "accepted " << c.path;
    } catch (const CRequestKeyException& e) {
      EXPECT_EQ(e.Message(), "request key setting " + c.path.string() + " " + c.said);
    }
  }
}

TEST_F(CrypticTest, KeySettingInAFolderThatCannotBeEnteredIsNotCalledMissing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root enters any folder; run as another user";
  fs::create_directory(dir / "locked");
  fs::copy_file(dir / "test.key", dir / "locked" / "test.key");
  fs::permissions(dir / "locked", fs::perms::none);
  const fs::path key = dir / "locked" / "test.key";
  try {
    ArchiveCryptic writer(key);
    ADD_FAILURE() << "accepted " << key;
  } catch (const CRequestKeyException& e) {
    EXPECT_EQ(e.Message(), "request key setting " + key.string() + " cannot be opened: " + std::strerror(EACCES));
  }
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

}  // namespace
