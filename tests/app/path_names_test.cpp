#include <gtest/gtest.h>

#include <filesystem>

#include "app/path_names.h"

namespace {

struct SplitCase {
  const char16_t* path;
  const char16_t* folder;  // what the folder text holds afterwards; it starts as "unchanged"
  const char16_t* fileName;
  BOOL result;
};

void ExpectSplit(const SplitCase& c, char16_t separator) {
  CString folder = u"unchanged";
  CString fileName = u"stale";
  EXPECT_EQ(SplitPathName(c.path, folder, fileName, separator), c.result) << CString(c.path).ToUtf8();
  EXPECT_EQ(folder, c.folder) << CString(c.path).ToUtf8();
  EXPECT_EQ(fileName, c.fileName) << CString(c.path).ToUtf8();
}

TEST(SplitPathName, WindowsPathsWithTheBackslash) {
  const SplitCase cases[] = {
      {u"C:\\Users\\user\\ZEMRequest.qrx", u"C:\\Users\\user\\", u"ZEMRequest.qrx", TRUE},
      {u"D:\\ZEMRequest.qrx", u"D:\\", u"ZEMRequest.qrx", TRUE},
      {u"\\\\host\\share\\r.qrx", u"\\\\host\\share\\", u"r.qrx", TRUE},
      {u"r.qrx", u"unchanged", u"r.qrx", FALSE},
      {u"C:\\out\\", u"C:\\out\\", u"", TRUE},
      {u"C:/out/r.qrx", u"unchanged", u"C:/out/r.qrx", FALSE},
      {u"", u"unchanged", u"", FALSE},
  };
  for (const SplitCase& c : cases) ExpectSplit(c, u'\\');
}

TEST(SplitPathName, ThisSystemsPathsWithTheSlash) {
  const SplitCase cases[] = {
      {u"/home/ann/ZEMRequest.qrx", u"/home/ann/", u"ZEMRequest.qrx", TRUE},
      {u"/ZEMRequest.qrx", u"/", u"ZEMRequest.qrx", TRUE},
      {u"/tmp/out/", u"/tmp/out/", u"", TRUE},
      {u"r.qrx", u"unchanged", u"r.qrx", FALSE},
      {u"C:\\out\\r.qrx", u"unchanged", u"C:\\out\\r.qrx", FALSE},
  };
  for (const SplitCase& c : cases) ExpectSplit(c, u'/');
}

// The default separator is the one this system's paths are made with: "/" on Linux,
// "\\" on Windows.
TEST(SplitPathName, DefaultsToThisSystemsSeparator) {
  const auto preferred = [](std::filesystem::path p) { return CString(p.make_preferred().u16string()); };
  CString folder;
  CString fileName;
  EXPECT_EQ(SplitPathName(preferred("/home/ann/ZEMRequest.qrx"), folder, fileName), TRUE);
  EXPECT_EQ(folder, preferred("/home/ann/"));
  EXPECT_EQ(fileName, u"ZEMRequest.qrx");
  EXPECT_EQ(GetFileNamePart(preferred("/a/b.qrx")), u"b.qrx");
}

TEST(GetFileNamePart, LastPartAfterTheSeparator) {
  struct Case {
    const char16_t* path;
    const char16_t* part;
  } const cases[] = {
      {u"C:\\a\\b.qrx", u"b.qrx"},
      {u"b.qrx", u"b.qrx"},
      {u"C:\\a\\", u""},
      {u"\\", u""},
      {u"\\x", u"x"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetFileNamePart(c.path, u'\\'), c.part) << CString(c.path).ToUtf8();
}

}  // namespace
