#include "reader/read_request.h"

#include <exception>
#include <new>

#include "archive/request_codec.h"
#include "classlib/exceptions.h"
#include "classlib/file_name.h"
#include "reader/failure_text.h"

RequestResult LoadRequest(std::span<const BYTE> bytes, ArchiveCryptic& cipher, MachineTag& tag, const std::string& path) {
  ULONGLONG left = 0;
  try {
    left = DecodeRequest(bytes, cipher, tag);
  } catch (const CArchiveException& e) {
    return Fail(RequestFailure{EncodeFileName(CArchiveException::CauseMessage(e.m_cause, DecodeFileName(path)).str())});
  } catch (const CException& e) {
    return Fail(RequestFailure{path + " cannot be loaded: " + ExceptionText(e)});
  }
  if (left != 0) {
    return Fail(RequestFailure{path + ": " + std::to_string(left) + (left == 1 ? " byte" : " bytes") +
                               " left over after the request; not a request made with this key?"});
  }
  return {};
}

RequestResult ReadRequest(std::span<const BYTE> bytes, const std::string& name, ArchiveCryptic& cipher,
                          RequestRecord& record) {
  try {
    if (RequestResult loaded = LoadRequest(bytes, cipher, record.tag, name); !loaded) return loaded;
    record.doubtful = CheckRecord(record.tag);
    return {};
  } catch (const CException& e) {
    return Fail(RequestFailure{name + ": " + ExceptionText(e)});
  } catch (const std::bad_alloc&) {
    return Fail(RequestFailure{name + ": out of memory"});
  } catch (const std::exception& e) {
    return Fail(RequestFailure{name + ": " + e.what()});
  }
}
