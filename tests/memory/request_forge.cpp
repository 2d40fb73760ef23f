// Makes request files for the memory test, enciphered with the request key beside
// this program.
//   request_forge normal FILE        a typical request, encoded as the request tool does
//   request_forge cipher FILE HEX... the given plaintext bytes, enciphered; a piece
//                                    written HEX*N stands for N copies of HEX
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "classlib/exceptions.h"
#include "machine/machine_tag.h"
#include "tests/support/sample_records.h"

namespace {

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s normal FILE | %s cipher FILE HEX...\n", program, program);
  return 2;
}

bool ParseHex(int count, char** args, std::vector<BYTE>& bytes) {
  for (int i = 0; i < count; ++i) {
    std::string text = args[i];
    unsigned long copies = 1;
    if (const auto star = text.find('*'); star != std::string::npos) {
      char* end = nullptr;
      copies = std::strtoul(text.c_str() + star + 1, &end, 10);
      if (*end != '\0' || end == text.c_str() + star + 1) return false;
      text.resize(star);
    }
    if (text.empty() || text.size() % 2) return false;
    const size_t from = bytes.size();
    for (size_t j = 0; j < text.size(); j += 2) {
      char* end = nullptr;
      const std::string pair = text.substr(j, 2);
      const long value = std::strtol(pair.c_str(), &end, 16);
      if (*end != '\0') return false;
      bytes.push_back(static_cast<BYTE>(value));
    }
    const size_t piece = bytes.size() - from;
    for (unsigned long k = 1; k < copies; ++k) bytes.insert(bytes.end(), bytes.begin() + from, bytes.begin() + from + piece);
  }
  return true;
}

bool WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::perror(path.c_str());
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage(argv[0]);
  const std::string mode = argv[1];
  const std::string path = argv[2];
  try {
    ArchiveCryptic key(RequestKey::Load().value());
    if (mode == "normal" && argc == 3) {
      MachineTag tag;
      testsupport::FillTypicalRecord(tag);
      return WriteFile(path, EncodeRequest(tag, key)) ? 0 : 1;
    }
    std::vector<BYTE> plain;
    if (mode != "cipher" || !ParseHex(argc - 3, argv + 3, plain)) return Usage(argv[0]);
    return WriteFile(path, Encipher(plain, key)) ? 0 : 1;
  } catch (const CException& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}
