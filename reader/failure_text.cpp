/*
 * Turns exceptions and request key failures into report text; an exception without a message reads
 * "unknown error".
 */
#include "reader/failure_text.h"

#include "archive/request_key.h"
#include "classlib/cexception.h"
#include "classlib/cstring.h"
#include "classlib/file_name.h"

std::string ExceptionText(const CException& e) {
  CString msg;
  return e.GetErrorMessage(msg) ? EncodeFileName(msg.str()) : std::string("unknown error");
}

std::string KeyFailureText(const RequestKeyError& failure) { return failure.message; }
