// Stores request after request over one target file while a random file operation
// fails, and checks after each that the target is the old file or the complete new
// one, and that no temporary file is left beside it.
// Usage: talvenor-soak FOLDER [COUNT [SEED]]   (FOLDER must be empty)
#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "archive/archive_cryptic.h"
#include "archive/carchive.h"
#include "archive/request_key.h"
#include "classlib/cmemfile.h"
#include "classlib/exceptions.h"
#include "classlib/posix/fileops_posix.h"
#include "classlib/messagebox.h"
#include "machine/machine_tag.h"
#include "reader/request_file.h"
#include "reader/read_request.h"

namespace fs = std::filesystem;

namespace {

enum class Fault { none, open, write, shortWrite, fsync, close, rename, count };

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::none: return "none";
    case Fault::open: return "open";
    case Fault::write: return "write";
    case Fault::shortWrite: return "short write";
    case Fault::fsync: return "fsync";
    case Fault::close: return "close";
    case Fault::rename: return "rename";
    case Fault::count: break;
  }
  return "?";
}

// Fails the nth call of one operation with the given errno. A short write first
// writes part of the bytes, as a filling disk does, and fails the call after it.
struct FaultyOps : FileOps {
  Fault fault = Fault::none;
  int nth = 0;
  int err = EIO;
  int seen = 0;
  bool fired = false;
  bool failNextWrite = false;

  bool Hit(Fault f) {
    if (f != fault || fired || ++seen != nth) return false;
    fired = true;
    return true;
  }
  int Open(const char* path, int flags, mode_t mode) override {
    if (Hit(Fault::open)) return errno = err, -1;
    return FileOps::Open(path, flags, mode);
  }
  // The replacing write opens relative to folder handles; the steps to the folder
  // (read-only opens) are no opens that make or write a file.
  int Openat(int dirfd, const char* name, int flags, mode_t mode) override {
    if ((flags & O_ACCMODE) != O_RDONLY && Hit(Fault::open)) return errno = err, -1;
    return FileOps::Openat(dirfd, name, flags, mode);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (failNextWrite) return errno = ENOSPC, -1;
    if (Hit(Fault::write)) return errno = err, -1;
    if (size > 1 && Hit(Fault::shortWrite)) {
      failNextWrite = true;
      return FileOps::Write(fd, data, size / 2);
    }
    return FileOps::Write(fd, data, size);
  }
  int Fsync(int fd) override { return Hit(Fault::fsync) ? (errno = err, -1) : FileOps::Fsync(fd); }
  int Close(int fd) override {
    const int r = FileOps::Close(fd);  // the descriptor is gone either way, as after a real failed close
    return Hit(Fault::close) ? (errno = err, -1) : r;
  }
  int Renameat(int fromDir, const char* from, int toDir, const char* to) override {
    return Hit(Fault::rename) ? (errno = err, -1) : FileOps::Renameat(fromDir, from, toDir, to);
  }
};

std::u16string RandomText(std::mt19937_64& random, size_t maxUnits) {
  static const char16_t kUnits[] = u"abcXYZ 019-.,ÄéßΩЖ中\u00FF\u0100\uFFFE\U0001F41D";
  const size_t n = std::uniform_int_distribution<size_t>(0, maxUnits)(random);
  std::u16string text;
  for (size_t i = 0; i < n; ++i) {
    text += kUnits[std::uniform_int_distribution<size_t>(0, std::size(kUnits) - 2)(random)];
  }
  return text;
}

void FillRandomTag(MachineTag& tag, std::mt19937_64& random) {
  // Now and then a record that crosses the archive's 4096-byte buffer.
  const size_t longest = std::uniform_int_distribution<int>(0, 9)(random) == 0 ? 5000 : 120;
  auto flag = [&] { return static_cast<BOOL>(random() % 2); };
  tag.m_nTagWord = static_cast<LONG>(random());
  tag.m_bCpuSerial = flag();
  tag.m_strCpuSerial = RandomText(random, 20);
  tag.m_bSystemInfo = flag();
  tag.m_strProcessor = RandomText(random, 80);
  tag.m_bMacAddress = flag();
  tag.m_strMacAddress = RandomText(random, 17);
  tag.m_bVolumeSerial = flag();
  tag.m_strVolumeSerial = RandomText(random, 10);
  tag.m_strName = RandomText(random, longest);
  tag.m_strCompany = RandomText(random, longest);
  tag.m_astrSystemInfo.RemoveAll();
  const int lines = std::uniform_int_distribution<int>(0, 4)(random);
  for (int i = 0; i < lines; ++i) tag.m_astrSystemInfo.Add(RandomText(random, 90));
}

bool SameTag(const MachineTag& a, const MachineTag& b) {
  return a.m_nTagWord == b.m_nTagWord && a.m_bCpuSerial == b.m_bCpuSerial && a.m_strCpuSerial == b.m_strCpuSerial &&
         a.m_bSystemInfo == b.m_bSystemInfo && a.m_strProcessor == b.m_strProcessor &&
         a.m_bMacAddress == b.m_bMacAddress && a.m_strMacAddress == b.m_strMacAddress &&
         a.m_bVolumeSerial == b.m_bVolumeSerial && a.m_strVolumeSerial == b.m_strVolumeSerial &&
         a.m_strName == b.m_strName && a.m_strCompany == b.m_strCompany &&
         a.m_astrSystemInfo.data() == b.m_astrSystemInfo.data();
}

// Reads the target's bytes; false when there is no target.
bool ReadTarget(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// The number of 100-byte writes a record of this many bytes takes.
int WritesFor(size_t bytes) { return static_cast<int>((bytes + 99) / 100); }

size_t StoredLength(MachineTag& tag) {
  CMemFile file(1024);
  CArchive ar(&file, CArchive::store, 4096, nullptr);
  tag.Serialize(ar);
  ar.Close();
  return static_cast<size_t>(file.GetLength());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s FOLDER [COUNT [SEED]]\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 10000;
  const unsigned long long seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : std::random_device{}();
  if (!fs::is_directory(folder) || !fs::is_empty(folder)) {
    std::fprintf(stderr, "%s: %s must be an empty folder\n", argv[0], folder.c_str());
    return 2;
  }
  std::printf("soak: %ld requests into %s, seed %llu\n", count, folder.c_str(), seed);
  std::fflush(stdout);

  std::mt19937_64 random(seed);
  const fs::path target = folder / "ZEMRequest.qrx";
  int boxes = 0;
  AfxSetMessageBoxHandler([&](const CString&, UINT, UINT) {
    ++boxes;
    return IDOK;
  });

  long injected[static_cast<int>(Fault::count)] = {};
  long fired[static_cast<int>(Fault::count)] = {};
  long keptOld = 0, wroteNew = 0, failures = 0;
  const auto start = std::chrono::steady_clock::now();
  try {
    ArchiveCryptic writer;
    ArchiveCryptic reader(RequestKey::Load().value());
    MachineTag tag;
    writer.m_strPathName = CString::FromUtf8(target.string());
    writer.m_pObject = &tag;

    for (long i = 0; i < count; ++i) {
      FillRandomTag(tag, random);
      std::string oldBytes;
      const bool hadOld = ReadTarget(target, oldBytes);

      FaultyOps ops;
      ops.fault = static_cast<Fault>(std::uniform_int_distribution<int>(0, static_cast<int>(Fault::count) - 1)(random));
      const int writes = WritesFor(StoredLength(tag));
      // A write fault may fall on any block, or one past the last, where it never fires.
      ops.nth = ops.fault == Fault::write || ops.fault == Fault::shortWrite
                    ? std::uniform_int_distribution<int>(1, writes + 1)(random)
                    : 1;
      static const int kErrors[] = {EIO, ENOSPC, EDQUOT, EACCES, EROFS};
      ops.err = kErrors[random() % std::size(kErrors)];
      ++injected[static_cast<int>(ops.fault)];

      const int boxesBefore = boxes;
      int result = -1;
      bool raised = false;
      FileOps::Install(&ops);
      try {
        result = writer.Store();
      } catch (const CFileException&) {
        raised = true;
      }
      FileOps::Install(nullptr);
      if (ops.fired) ++fired[static_cast<int>(ops.fault)];

      const bool succeeded = !raised && result == 1;
      // A folder that refuses the temporary file (EACCES) still lets an existing
      // target be written where it lies, so that store succeeds.
      const bool fallsBack = ops.fault == Fault::open && ops.err == EACCES && hadOld;
      const bool mustFail = ops.fired && !fallsBack;
      std::string problem;
      std::string nowBytes;
      const bool hasNow = ReadTarget(target, nowBytes);
      const bool isOld = hasNow == hadOld && nowBytes == oldBytes;
      bool isNew = false;
      if (hasNow) {
        CMemFile file(1024);
        MachineTag loaded;
        isNew = ReadRequestFile(target.string(), file) &&
                LoadRequest(std::span<const BYTE>(file.Data(), file.GetLength()), reader, loaded, target.string()) &&
                SameTag(loaded, tag);
      }
      if (!isOld && !isNew) {
        problem = "the target is neither the old file nor the complete new one";
      } else if (succeeded && !isNew) {
        problem = "Store gave 1 but the target is not the new request";
      } else if (!succeeded && !isOld) {
        problem = "Store failed but the target changed";
      } else if (mustFail != !succeeded) {
        problem = mustFail ? "a fault fired but Store reported success"
                           : ops.fired ? "a refused temporary file did not fall back to writing in place"
                                       : "Store failed with no fault";
      } else if ((result == 0) != (boxes != boxesBefore)) {
        problem = "\"Could not open file.\" was not shown exactly when Store gave 0";
      }
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != target.filename()) problem = "left behind: " + entry.path().string();
      }
      if (!problem.empty()) {
        ++failures;
        std::fprintf(stderr, "soak: request %ld, fault %s at call %d (errno %d): %s\n", i, FaultName(ops.fault), ops.nth,
                     ops.err, problem.c_str());
        if (failures >= 10) break;
      }
      if (succeeded) {
        ++wroteNew;
      } else {
        ++keptOld;
      }
    }
  } catch (const CException& e) {
    std::fprintf(stderr, "soak: %s\n", e.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("soak: %-12s %8s %8s\n", "fault", "injected", "fired");
  for (int f = 0; f < static_cast<int>(Fault::count); ++f) {
    std::printf("soak: %-12s %8ld %8ld\n", FaultName(static_cast<Fault>(f)), injected[f], fired[f]);
  }
  std::printf("soak: %ld new requests written, %ld failed stores left the old file, %ld problems, %.1f s\n", wroteNew,
              keptOld, failures, seconds);
  return failures ? 1 : 0;
}
