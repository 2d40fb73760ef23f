#include "ui/cfiledialog.h"

#include "ui/cwinapp.h"
#include "ui/cwnd.h"
#include "ui/file_filter.h"
#include "ui/desktop.h"

namespace {

/// The entries of a NUL-separated list, up to and including its empty last entry.
CString NulSeparatedList(const char16_t* list) {
  CString all;
  while (true) {
    const CString entry(list);
    all += entry;
    all += u'\0';
    if (entry.IsEmpty()) return all;
    list += entry.GetLength() + 1;
  }
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char16_t* defaultExtension, const char16_t* fileName, DWORD flags,
                         const char16_t* filter, CWnd* parent)
    : m_bOpenFileDialog(openFileDialog), m_pParentWnd(parent) {
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK;
  if (defaultExtension) {
    m_strDefExt = defaultExtension;
    m_ofn.lpstrDefExt = m_strDefExt.c_str();
  }
  if (fileName) m_strFileName = fileName;
  if (filter) {
    m_strFilter = filter;
    for (char16_t& c : m_strFilter.str()) {
      if (c == u'|') c = u'\0';
    }
    m_ofn.lpstrFilter = m_strFilter.c_str();
  }
}

INT_PTR CFileDialog::DoModal() {
  FileDialogRequest request;
  request.save = !m_bOpenFileDialog;
  if (m_ofn.lpstrFilter) request.filters = ParseFileFilter(NulSeparatedList(m_ofn.lpstrFilter), u'\0');
  const int index = m_ofn.nFilterIndex == 0 ? 0 : static_cast<int>(m_ofn.nFilterIndex) - 1;
  request.selectedFilter = index < static_cast<int>(request.filters.size()) ? index : 0;
  request.filterIndex = m_ofn.nFilterIndex;
  request.initialFolder = SystemInitialFolder(m_ofn.lpstrInitialDir);
  request.fileName = m_strFileName;
  if (m_ofn.lpstrDefExt) request.defaultExtension = m_ofn.lpstrDefExt;
  request.confirmOverwrite = (m_ofn.Flags & OFN_OVERWRITEPROMPT) != 0;
  request.flags = m_ofn.Flags;
  request.maxFile = m_ofn.nMaxFile;
  CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  request.owner = owner && owner->GetSafeHwnd() ? owner : nullptr;

  const FileDialogAnswer answer = PresentFileDialog(request);
  // The chosen path, with its terminator, must fit the file-name buffer.
  if (!answer.accepted || answer.path.IsEmpty() || answer.path.GetLength() >= static_cast<int>(m_ofn.nMaxFile)) {
    return IDCANCEL;
  }
  m_strPathName = answer.path;
  return IDOK;
}
