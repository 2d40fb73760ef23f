// Linux only: the files of sysfs, procfs and the container managers.
#include "machine/linux/virtualization_linux.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "classlib/file_system.h"
#include "machine/linux/host_linux.h"

namespace {

constexpr std::uint64_t kAttributeLimit = 4096;          // a sysfs or procfs value: one page
constexpr std::uint64_t kEnvironmentLimit = 128 * 1024;  // PID 1's environment

// A missing file is never recorded as a problem. EACCES and EPERM count as absence only when
// refusalIsAbsence is set. Any other failure is added as "PATH WHY", and every failure gives
// nullopt.
std::optional<std::string> ReadText(const std::filesystem::path& path, std::uint64_t limit,
                                    std::vector<std::string>& problems, bool refusalIsAbsence = false) {
  HostResult<std::string> text = ReadSystemFile(path, limit);
  if (text) return std::move(*text);
  const HostError& failure = text.error();
  const bool refused = failure.error == EACCES || failure.error == EPERM;
  if (failure.kind != ErrorKind::absent && !(refusalIsAbsence && refused)) problems.push_back(path.string() + " " + failure.message);
  return std::nullopt;
}

// Presence only: true when PathKind gives a result for the path, and nothing is read from it.
bool Exists(const std::filesystem::path& path) {
  return static_cast<bool>(FileSystem::Current().PathKind(FileSystemPath(path)));
}

}  // namespace

// Each read stands alone, so one failure does not stop the rest, and problems collect in read
// order.
VirtualizationFiles ReadVirtualizationFiles(const std::filesystem::path& root) {
  VirtualizationFiles files;
  const std::filesystem::path dmi = root / "sys/class/dmi/id";
  files.sysVendor = ReadText(dmi / "sys_vendor", kAttributeLimit, files.problems);
  files.productName = ReadText(dmi / "product_name", kAttributeLimit, files.problems);
  files.boardVendor = ReadText(dmi / "board_vendor", kAttributeLimit, files.problems);
  files.biosVendor = ReadText(dmi / "bios_vendor", kAttributeLimit, files.problems);
  files.xenCapabilities = ReadText(root / "proc/xen/capabilities", kAttributeLimit, files.problems);
  files.systemdContainer = ReadText(root / "run/systemd/container", kAttributeLimit, files.problems);
  // PID 1 often belongs to another user, so a refused read here is expected and is not recorded.
  files.pid1Environment = ReadText(root / "proc/1/environ", kEnvironmentLimit, files.problems, true);
  files.kernelRelease = ReadText(root / "proc/sys/kernel/osrelease", kAttributeLimit, files.problems);
  files.dockerEnv = Exists(root / ".dockerenv");
  files.containerEnv = Exists(root / "run/.containerenv");
  // OpenVZ's containers have /proc/vz; its host has /proc/bc beside it.
  files.openVz = Exists(root / "proc/vz") && !Exists(root / "proc/bc");
  return files;
}
