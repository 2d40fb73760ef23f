#include "machine/linux/virtualization_linux.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A QEMU guest's files, pasted from one, with the markers podman leaves.
void WriteGuestTree(const testsupport::TempFolder& root) {
  root.Write("sys/class/dmi/id/sys_vendor", "QEMU\n");
  root.Write("sys/class/dmi/id/product_name", "Standard PC (Q35 + ICH9, 2009)\n");
  root.Write("sys/class/dmi/id/bios_vendor", "EFI Development Kit II / OVMF\n");
  root.Write("proc/sys/kernel/osrelease", "6.1.0-28-amd64\n");
  root.Write("proc/1/environ", std::string("container=podman\0TERM=xterm\0", 28));
  root.Write("run/.containerenv", "engine=\"podman-4.3.1\"\n");
}

TEST(ReadVirtualizationFiles, ReadsEachFileAsItIs) {
  const testsupport::TempFolder root("virt");
  WriteGuestTree(root);
  const VirtualizationFiles files = ReadVirtualizationFiles(root.path());
  EXPECT_EQ(files.sysVendor, "QEMU\n");
  EXPECT_EQ(files.productName, "Standard PC (Q35 + ICH9, 2009)\n");
  EXPECT_EQ(files.boardVendor, std::nullopt);
  EXPECT_EQ(files.biosVendor, "EFI Development Kit II / OVMF\n");
  EXPECT_EQ(files.kernelRelease, "6.1.0-28-amd64\n");
  EXPECT_EQ(files.pid1Environment, std::string("container=podman\0TERM=xterm\0", 28));
  EXPECT_EQ(files.systemdContainer, std::nullopt);
  EXPECT_EQ(files.xenCapabilities, std::nullopt);
  EXPECT_TRUE(files.containerEnv);
  EXPECT_FALSE(files.dockerEnv);
  EXPECT_FALSE(files.openVz);
  EXPECT_TRUE(files.problems.empty());

  const Virtualization v = ClassifyVirtualization({}, files);
  EXPECT_EQ(v.kind, Virtualization::Kind::container);
  EXPECT_EQ(v.what, "podman");
}

TEST(ReadVirtualizationFiles, AnEmptyTreeIsAbsenceNotAProblem) {
  const testsupport::TempFolder root("virt");
  const VirtualizationFiles files = ReadVirtualizationFiles(root.path());
  EXPECT_FALSE(files.sysVendor || files.productName || files.boardVendor || files.biosVendor ||
               files.xenCapabilities || files.systemdContainer || files.pid1Environment || files.kernelRelease);
  EXPECT_FALSE(files.dockerEnv || files.containerEnv || files.openVz);
  EXPECT_TRUE(files.problems.empty());
}

TEST(ReadVirtualizationFiles, MarkersAreThereOfAnyKind) {
  const testsupport::TempFolder root("virt");
  // Docker's /.dockerenv is an empty file; OpenVZ's /proc/vz a folder, and its host
  // has /proc/bc as well.
  root.Write(".dockerenv", "");
  fs::create_directories(root.path() / "proc/vz");
  EXPECT_TRUE(ReadVirtualizationFiles(root.path()).dockerEnv);
  EXPECT_TRUE(ReadVirtualizationFiles(root.path()).openVz);
  fs::create_directories(root.path() / "proc/bc");
  EXPECT_FALSE(ReadVirtualizationFiles(root.path()).openVz);
}

TEST(ReadVirtualizationFiles, WhatCannotBeReadIsAProblemNamingTheFile) {
  const testsupport::TempFolder root("virt");
  WriteGuestTree(root);
  // 1. a folder, 2. a FIFO (never waited on), 3. larger than a page.
  fs::remove(root.path() / "sys/class/dmi/id/product_name");
  fs::create_directories(root.path() / "sys/class/dmi/id/product_name");
  fs::create_directories(root.path() / "run/systemd");
  ASSERT_EQ(::mkfifo((root.path() / "run/systemd/container").c_str(), 0600), 0);
  root.Write("proc/sys/kernel/osrelease", std::string(5000, '6'));
  const VirtualizationFiles files = ReadVirtualizationFiles(root.path());
  EXPECT_EQ(files.productName, std::nullopt);
  EXPECT_EQ(files.systemdContainer, std::nullopt);
  EXPECT_EQ(files.kernelRelease, std::nullopt);
  const std::string base = root.path().string();
  EXPECT_EQ(files.problems, (std::vector<std::string>{
                                base + "/sys/class/dmi/id/product_name cannot be read: Is a directory",
                                base + "/run/systemd/container is not a regular file",
                                base + "/proc/sys/kernel/osrelease is larger than 4096 bytes",
                            }));
  // The rest is read all the same.
  EXPECT_EQ(files.sysVendor, "QEMU\n");
  EXPECT_TRUE(files.containerEnv);
}

TEST(ReadVirtualizationFiles, ARefusedPid1EnvironmentIsAbsent) {
  const testsupport::TempFolder root("virt");
  const fs::path environ = root.Write("proc/1/environ", std::string("container=lxc\0", 14));
  ASSERT_EQ(::chmod(environ.c_str(), 0), 0);
  // Any other file refused is a problem.
  const fs::path release = root.Write("proc/sys/kernel/osrelease", "6.1.0\n");
  ASSERT_EQ(::chmod(release.c_str(), 0), 0);
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000; run as another user";
  const VirtualizationFiles files = ReadVirtualizationFiles(root.path());
  EXPECT_EQ(files.pid1Environment, std::nullopt);
  EXPECT_EQ(files.problems, (std::vector<std::string>{root.path().string() +
                                                      "/proc/sys/kernel/osrelease cannot be read: Permission denied"}));
}

// The machine at hand: its PID 1 may be any user's, and refuses anyone else its
// environment (root too, in some containers); that is never a problem.
TEST(ReadVirtualizationFiles, ThisMachinesPid1) {
  const VirtualizationFiles files = ReadVirtualizationFiles("/");
  for (const std::string& problem : files.problems) EXPECT_EQ(problem.find("/proc/1/"), std::string::npos) << problem;
}

}  // namespace
