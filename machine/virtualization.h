#pragma once

// Whether this machine is a virtual machine or a container: the processor's answers
// and the system's files gathered first, then one pure classification over them, so
// that tests feed it values pasted from real machines.

#include <optional>
#include <string>
#include <vector>

#include "machine/platform.h"

/// What CPUID says of a hypervisor, as read.
struct HypervisorRegisters {
  std::optional<CpuidRegisters> leaf1;  // nullopt: no CPUID leaf 1 (not x86, or too old)
  /// Leaf 0x40000000 (the hypervisor's signature in EBX, ECX, EDX), asked only when
  /// leaf 1 sets the hypervisor bit: without it the leaf holds no hypervisor's data.
  std::optional<CpuidRegisters> vendorLeaf;
  /// Leaf 0x40000003 (Hyper-V's partition privileges), asked only of a "Microsoft Hv"
  /// hypervisor that offers it.
  std::optional<CpuidRegisters> privilegeLeaf;
};

/// Asks platform's CPUID for leaves 0 and 1, then the hypervisor leaves as above.
HypervisorRegisters ReadHypervisorRegisters(Platform& platform);

/// What the system's files say, each text as read (nullopt: the file is not there).
struct VirtualizationFiles {
  // The firmware's DMI strings.
  std::optional<std::string> sysVendor, productName, boardVendor, biosVendor;
  std::optional<std::string> xenCapabilities;   // "control_d" in Xen's control domain
  // Container markers.
  std::optional<std::string> systemdContainer;  // the manager's name, as systemd keeps it
  std::optional<std::string> pid1Environment;   // NUL-separated NAME=VALUE entries
  std::optional<std::string> kernelRelease;
  bool dockerEnv = false;    // /.dockerenv
  bool containerEnv = false; // /run/.containerenv
  bool openVz = false;       // /proc/vz without /proc/bc
  /// Files that are there but could not be read, each "PATH WHY".
  std::vector<std::string> problems;
};

/// What the gathered facts say. files nullopt: the system's files were not looked at
/// (no such files on this system).
/// 1. A container marker (systemd's container file, PID 1's `container` variable,
///    /run/.containerenv, /.dockerenv, a WSL kernel, OpenVZ): container, named by the
///    first of them; every marker found is evidence.
/// 2. Else DMI strings of a known virtual machine, or the hypervisor bit outside a
///    hypervisor's own root partition (Hyper-V's host, Xen's control domain): vm,
///    named by DMI where it names the product, else by the hypervisor's signature
///    (empty for one not known).
/// 3. Else none when the processor or DMI could have told and the files were looked
///    at and all read; else unknown, saying what could not be told.
Virtualization ClassifyVirtualization(const HypervisorRegisters& cpu, const std::optional<VirtualizationFiles>& files);

/// The kind as the JSON gives it: "none", "vm", "container", "unknown".
const char* VirtualizationKindName(Virtualization::Kind kind);

/// The --machine listing's line, without its newline:
/// `virtualization: virtual machine (KVM; processor's hypervisor bit, DMI product "Standard PC")`.
/// Values are quoted, with '"', '\\' and every byte outside printable ASCII escaped
/// ("\\xNN"), so that nothing a file holds reaches the terminal as it is.
std::string VirtualizationLine(const Virtualization& virtualization);
