// Writes the requests the page's browser test drops, into the folder given:
//   write_page_fixtures KEYFILE DIR
// - WHAT-old.qrx and WHAT-new.qrx for each pair of records of the comparison's table,
//   and pairs.json: [{"what","old","new","verdict","status"}];
// - texts.qrx: a record whose texts need every escape of the listing;
// - other-key.qrx, made with the key of other.key (the setting's bytes rotated by one);
// - the files no request is: not-a-request.qrx, truncated.qrx, left-over.qrx and
//   too-large.qrx (one byte past the 16 MiB a request may hold);
// - empty-elements.qrx: a request of 1 MiB whose system description lines are
//   1,048,576 empty strings, told honestly, which the reader refuses for the memory
//   it would take.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_cryptic.h"
#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "classlib/exceptions.h"
#include "machine/machine_tag.h"
#include "tests/tools/compare_pairs.h"
#include "reader/request_file.h"

namespace {

void Save(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<BYTE> Encode(const testsupport::RecordItems& items, ArchiveCryptic& cipher) {
  MachineTag tag;
  testsupport::FillRecord(tag, items);
  return EncodeRequest(tag, cipher);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_page_fixtures KEYFILE DIR\n");
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    const RequestKey key = RequestKey::Load(argv[1]).value();
    ArchiveCryptic cipher(key);

    std::string pairs = "[";
    for (const auto& pair : testsupport::ComparePairs()) {
      const std::string what = pair.what;
      Save(dir / (what + "-old.qrx"), Encode(pair.oldItems, cipher));
      Save(dir / (what + "-new.qrx"), Encode(pair.newItems, cipher));
      pairs += std::string(pairs.size() > 1 ? "," : "") + "{\"what\":" + Quoted(what) +
               ",\"old\":" + Quoted(what + "-old.qrx") + ",\"new\":" + Quoted(what + "-new.qrx") +
               ",\"verdict\":" + Quoted(pair.verdict) + ",\"status\":" + std::to_string(pair.status) + "}";
    }
    std::ofstream(dir / "pairs.json") << pairs << "]\n";

    testsupport::RecordItems texts;
    texts.name = u"Tab\there \"quoted\" back\\slash \x1b[31mred\x7f \u0085 \u2028 \u202e \U0001F600";
    texts.company = std::u16string(u"lone ") + char16_t(0xDC80) + u" surrogate, NUL " + char16_t(0) + u" end";
    texts.cpuSerial = u"1-2-3";
    texts.cpuFlag = 1;
    texts.volumeFlag = 0;
    texts.volume.clear();
    Save(dir / "texts.qrx", Encode(texts, cipher));

    std::vector<BYTE> other = key.Bytes();
    std::rotate(other.begin(), other.begin() + 1, other.end());
    std::string setting = "# Another maker's request key.\n";
    for (BYTE b : other) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", b);
      setting += hex;
    }
    std::ofstream(dir / "other.key") << setting << '\n';
    ArchiveCryptic otherCipher{RequestKey(other)};
    Save(dir / "other-key.qrx", Encode({}, otherCipher));

    const std::vector<BYTE> good = Encode({}, cipher);
    Save(dir / "not-a-request.qrx", std::vector<BYTE>{'H', 'e', 'l', 'l', 'o', '\n'});
    Save(dir / "truncated.qrx", std::vector<BYTE>(good.begin(), good.begin() + 40));
    std::vector<BYTE> leftOver = good;
    leftOver.insert(leftOver.end(), {1, 2, 3});
    Save(dir / "left-over.qrx", leftOver);
    Save(dir / "too-large.qrx", std::vector<BYTE>(kMaxRequestBytes + 1, 0));

    // The leading byte, tag word and processor serial flag, then each item up to the
    // lines empty (UTF-16 form) with its flag set, and the lines: the count's marker,
    // 2^20 as the count, and as many 8-bit empty strings.
    const std::vector<BYTE> empty{0xFF, 0xFE, 0xFF, 0x00};
    const std::vector<BYTE> flag{1, 0, 0, 0};
    std::vector<BYTE> plain{0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (const auto& piece : {empty, flag, empty, flag, empty, flag, empty, empty, empty}) {
      plain.insert(plain.end(), piece.begin(), piece.end());
    }
    constexpr std::size_t kElements = 1024 * 1024;
    plain.insert(plain.end(), {0xFF, 0xFF, 0x00, 0x00, 0x10, 0x00});
    plain.resize(plain.size() + kElements, 0);
    Save(dir / "empty-elements.qrx", Encipher(plain, cipher));
    return 0;
  } catch (const CException& e) {
    std::fprintf(stderr, "write_page_fixtures: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "write_page_fixtures: %s\n", e.what());
  }
  return 1;
}
