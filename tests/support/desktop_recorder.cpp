#include "tests/support/desktop_recorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "archive/archive_cryptic.h"
#include "archive/request_codec.h"

namespace testsupport {

DesktopRecorder::DesktopRecorder()
    : m_box([this](const MessageBoxRequest& request) {
        boxes.push_back(request);
        return IDOK;
      }),
      m_file([this](const FileDialogRequest& request) {
        fileDialogs.push_back(request);
        if (!steps.empty()) {
          const std::function<FileDialogAnswer()> step = steps.front();
          steps.pop_front();
          return step();
        }
        if (answers.empty()) return FileDialogAnswer{};
        FileDialogAnswer answer = answers.front();
        answers.pop_front();
        return answer;
      }),
      m_opener([this](const CString& path) {
        openedFolders.push_back(path);
        return true;
      }) {}

std::vector<CString> DesktopRecorder::BoxTexts() const {
  std::vector<CString> texts;
  for (const MessageBoxRequest& box : boxes) texts.push_back(box.text);
  return texts;
}

CString FinalMessage(const CString& path) {
  return u"License file: " + path +
         u" written.\n\nE-mail this file to ZEM to obtain a SoftKey.\n\nWhen you receive the key, double-click the "
         u"file and QZ will install it.";
}

const RequestKey& TestRequestKey() {
  static const RequestKey key = RequestKey::Load().value();
  return key;
}

std::unique_ptr<MachineTag> LoadRequestFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), {}};
  auto tag = std::make_unique<MachineTag>();
  static ArchiveCryptic cipher(TestRequestKey());
  EXPECT_EQ(DecodeRequest(bytes, cipher, *tag), 0u) << "bytes left over in " << path;
  return tag;
}

}  // namespace testsupport
