// Deciphers and loads arbitrary bytes as a request file, then prints the record in
// both forms or the error object, as talvenor-read does with each file it is given.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "machine/machine_tag.h"
#include "reader/record_output.h"
#include "reader/read_request.h"

namespace {

void ReadAndPrint(std::span<const BYTE> bytes, ArchiveCryptic& cipher) {
  static const std::string path = "fuzz-input.qrx";
  MachineTag tag;
  if (const RequestResult loaded = LoadRequest(bytes, cipher, tag, path)) {
    RecordJson(tag, &path);
    RecordListing(tag, &path);
  } else {
    ErrorJson(path, loaded.error().message);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The key setting beside the fuzzer, read once: the seeds are enciphered with it.
  static ArchiveCryptic cipher(RequestKey::Load().value());
  if (size > UINT32_MAX) return 0;
  const std::span<const BYTE> input(data, size);

  // The input as a request file.
  ReadAndPrint(input, cipher);

  // The input as the deciphered stream, so that mutations reach the archive's
  // structure directly: enciphered first, the reader deciphers it back.
  ReadAndPrint(Encipher(input, cipher), cipher);
  return 0;
}
