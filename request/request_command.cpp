#include "request/request_command.h"

bool IsRequiredDataMissing(const CString& name, const CString& company) {
  return name.GetLength() == 0 || company.GetLength() == 0;
}

void CollectRequest(MachineTag& tag, const CString& name, const CString& company) {
  MachineTag wanted;
  WantEveryItem(wanted);
  tag.Collect(wanted);
  tag.m_strName = name;
  tag.m_strCompany = company;
}

RequestWriteResult StoreRequest(MachineTag& tag, const CString& path, ArchiveCryptic& writer) {
  CFileException open;
  if (writer.Store(tag, path, &open) == 0) return Fail(RequestWriteError{std::move(open)});
  return {};
}

CString RequestWrittenMessage(const CString& path) {
  CString message;
  message.Format(
      u"License file: %s written.\n\nE-mail this file to ZEM to obtain a SoftKey.\n\nWhen you receive the key, "
      u"double-click the file and QZ will install it.",
      path);
  return message;
}
