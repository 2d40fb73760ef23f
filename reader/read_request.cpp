#include "reader/read_request.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <new>

#include "archive/request_codec.h"
#include "classlib/exceptions.h"
#include "classlib/file_name.h"
#include "classlib/cmemfile.h"
#include "reader/failure_text.h"
#include "reader/heap_budget.h"

bool RequestStartMatches(std::span<const BYTE> bytes, ArchiveCryptic& cipher) {
  // The leading byte, then the tag word and the processor serial flag (any value
  // loads: the listing doubts what the tool cannot have written), then the marker of
  // the 16-bit form every string is stored in.
  static constexpr int kStart[] = {0x00, -1, -1, -1, -1, -1, -1, -1, -1, 0xFF, 0xFE, 0xFF};
  if (bytes.empty()) return false;
  const std::vector<BYTE> start = Decipher(bytes.first(std::min(bytes.size(), std::size(kStart))), cipher);
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (kStart[i] >= 0 && start[i] != kStart[i]) return false;
  }
  return true;
}

RequestResult LoadRequest(std::span<const BYTE> bytes, ArchiveCryptic& cipher, MachineTag& tag, const std::string& path) {
  std::string cause;
  ULONGLONG left = 0;
  try {
    left = DecodeRequest(bytes, cipher, tag);
  } catch (const CMemoryException& e) {
    // No verdict on the file.
    return Fail(RequestError{path + " cannot be loaded: " + ExceptionText(e)});
  } catch (const CArchiveException& e) {
    cause = EncodeFileName(CArchiveException::CauseMessage(e.m_cause, DecodeFileName(path)).str());
  } catch (const CException& e) {
    cause = path + " cannot be loaded: " + ExceptionText(e);
  }
  if (cause.empty() && left != 0) {
    cause = path + ": " + std::to_string(left) + (left == 1 ? " byte" : " bytes") +
            " left over after the request; not a request made with this key?";
  }
  if (cause.empty()) return {};
  // What the archive says of bytes that are no request reads like a request cut off.
  if (!RequestStartMatches(bytes, cipher)) {
    return Fail(RequestError{path + ": not a request file, or made with another request key", std::move(cause)});
  }
  return Fail(RequestError{std::move(cause)});
}

std::string MemoryBoundReason(const std::string& name) {
  return name + " cannot be read: holding and printing its record would take more memory than the reader allows "
                "for a file of its size";
}

// The heap a request may take beyond the file held in memory: with the reader's own
// fixed needs, its peak stays within 16 MiB plus four times the file's size.
std::size_t RequestHeapAllowance(ULONGLONG fileBytes) { return 8 * 1024 * 1024 + 3 * static_cast<std::size_t>(fileBytes); }

RequestResult LoadBoundedRequest(std::span<const BYTE> bytes, ArchiveCryptic& cipher, MachineTag& tag,
                                 const std::string& name) {
  LimitHeapGrowth(RequestHeapAllowance(bytes.size()));
  try {
    RequestResult loaded = LoadRequest(bytes, cipher, tag, name);
    // Bytes that are no request are named so whatever their load ran into.
    if (loaded || !HeapLimitRefused() || !loaded.error().archiveCause.empty()) return loaded;
  } catch (const std::bad_alloc&) {
    if (!HeapLimitRefused()) throw;
  }
  return Fail(RequestError{MemoryBoundReason(name)});
}

RequestResult ReadBoundedRequest(const std::string& path, ArchiveCryptic& cipher, MachineTag& tag,
                                 std::vector<BYTE>* bytes) {
  const std::string name = RequestName(path);
  // No limit yet, and no refusal left over from a file read before.
  LimitHeapGrowth(std::numeric_limits<std::size_t>::max());
  CMemFile file(1024);
  if (RequestResult read = ReadRequestFile(path, file); !read) return read;
  if (bytes) bytes->assign(file.Data(), file.Data() + file.DataSize());
  return LoadBoundedRequest(std::span<const BYTE>(file.Data(), file.DataSize()), cipher, tag, name);
}

RequestResult ReadRequest(std::span<const BYTE> bytes, const std::string& name, ArchiveCryptic& cipher,
                          RequestRecord& record) {
  try {
    if (RequestResult loaded = LoadRequest(bytes, cipher, record.tag, name); !loaded) return loaded;
    record.doubtful = CheckRecord(record.tag);
    return {};
  } catch (...) {
    return Fail(RaisedFailure(name));
  }
}

RequestError RaisedFailure(const std::string& name) {
  try {
    throw;
  } catch (const CException& e) {
    return RequestError{name + ": " + ExceptionText(e)};
  } catch (const std::bad_alloc&) {
    return RequestError{name + ": out of memory"};
  } catch (const std::exception& e) {
    return RequestError{name + ": " + e.what()};
  }
}
