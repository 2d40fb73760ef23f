// Deciphers and loads arbitrary bytes as a request file, then prints the record in
// both forms or the error object, as talvenor-read does with each file it is given.

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/archive_cryptic.h"
#include "classlib/cmemfile.h"
#include "machine/machine_tag.h"
#include "tools/record_output.h"
#include "tools/request_reader.h"

namespace {

void ReadAndPrint(ArchiveCryptic& cryptic, CMemFile& file) {
  static const std::string path = "fuzz-input.qrx";
  MachineTag tag;
  std::string reason;
  if (LoadRequest(cryptic, file, tag, path, reason)) {
    RecordJson(tag, &path);
    RecordListing(tag, &path);
  } else {
    ErrorJson(path, reason);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The key setting beside the fuzzer, read once: the seeds are enciphered with it.
  static ArchiveCryptic cryptic;
  if (size > UINT32_MAX) return 0;

  // The input as a request file.
  CMemFile enciphered(1024);
  enciphered.Write(data, static_cast<UINT>(size));
  ReadAndPrint(cryptic, enciphered);

  // The input as the deciphered stream, so that mutations reach the archive's
  // structure directly: enciphered first, the reader deciphers it back.
  CMemFile plain(1024);
  plain.Write(data, static_cast<UINT>(size));
  cryptic.Crypt(&plain, 1);
  ReadAndPrint(cryptic, plain);
  return 0;
}
