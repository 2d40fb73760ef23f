#include "ui/exception_report.h"

#include <new>

#include "classlib/exceptions.h"
#include "classlib/messagebox.h"

void ReportException(std::exception_ptr error) {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const CMemoryException& e) {
      CString text;
      e.GetErrorMessage(text);
      AfxMessageBox(text, MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    } catch (const std::bad_alloc&) {
      CString text;
      CMemoryException().GetErrorMessage(text);
      AfxMessageBox(text, MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    } catch (const CException& e) {
      CString text;
      if (!e.GetErrorMessage(text) || text.IsEmpty()) text = u"Internal application error.";
      AfxMessageBox(text, MB_ICONSTOP);
    } catch (...) {
      AfxMessageBox(u"Internal application error.", MB_ICONSTOP);
    }
  } catch (...) {
    // Nothing is left to report with once the report itself has failed.
  }
}
