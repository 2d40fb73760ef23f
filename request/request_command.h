#pragma once

#include "archive/archive_cryptic.h"
#include "classlib/cstring.h"
#include "classlib/exceptions.h"
#include "classlib/result.h"
#include "machine/machine_tag.h"

// The steps of the save command that need no window: the request dialog and
// talvenor-request both check, gather and write a request through these, with the
// same texts.

/// The text when the name or the company is empty.
inline constexpr const char16_t* kRequiredDataMissing = u"Required Data Is Missing.";
/// The text after the writer could not open the request file (it has shown its own).
inline constexpr const char16_t* kErrorWritingRequest = u"Error writing SoftKey request file.";

/// True when name or company has length 0. Only the length counts: a field of blanks
/// is filled.
bool IsRequiredDataMissing(const CString& name, const CString& company);

/// Fills tag, as the default constructor left it, for one request: Collect with all
/// four items wanted, then name and company copied over whatever Collect left in
/// those members. Raises what the probes raise (CMemoryException).
void CollectRequest(MachineTag& tag, const CString& name, const CString& company);

/// Why StoreRequest wrote no file: the file could not be opened, as CFile::Open
/// fills its exception (the cause, the system's error number, the full path). The
/// writer has shown "Could not open file." by then.
struct RequestWriteError {
  CFileException open;
};

using RequestWriteResult = Result<void, RequestWriteError>;

/// Writes tag to path as a request file through writer's Store, which is handed both
/// and keeps neither. Done when written; fails when the file could not be opened.
/// Write and memory failures raise CFileException or CMemoryException.
RequestWriteResult StoreRequest(MachineTag& tag, const CString& path, ArchiveCryptic& writer);

/// The final message after a request was written to path: three paragraphs, path in
/// the first.
CString RequestWrittenMessage(const CString& path);
