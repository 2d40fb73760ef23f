#include "machine/virtualization.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace {

using Kind = Virtualization::Kind;

// Leaf 1 as processors give it. ECX bit 31 is the hypervisor bit.
constexpr CpuidRegisters kBareIntelLeaf1{0x000906EA, 0x03100800, 0x7FFAFBBF, 0xBFEBFBFF};  // Core i7-8700, bare
// The same processor as a hypervisor's root partition sees it: the bit set.
constexpr CpuidRegisters kRootIntelLeaf1{0x000906EA, 0x03100800, 0xFFFAFBBF, 0xBFEBFBFF};
constexpr CpuidRegisters kGuestAmdLeaf1{0x00B00F21, 0x37FE0800, 0xFED83203, 0x178BFBFF};   // EPYC guest (this project's build machine)

// Leaf 0x40000000 of the hypervisors: highest leaf, then the signature in EBX ECX EDX.
constexpr CpuidRegisters kKvm{0x40000001, 0x4B4D564B, 0x564B4D56, 0x0000004D};        // "KVMKVMKVM\0\0\0"
constexpr CpuidRegisters kVmware{0x40000010, 0x61774D56, 0x4D566572, 0x65726177};     // "VMwareVMware"
constexpr CpuidRegisters kHyperV{0x4000000B, 0x7263694D, 0x666F736F, 0x76482074};     // "Microsoft Hv"
constexpr CpuidRegisters kBhyve{0x40000000, 0x76796862, 0x68622065, 0x20657679};      // "bhyve bhyve " (the build machine)
constexpr CpuidRegisters kUnnamed{0x40000001, 0x64636261, 0x68676665, 0x6C6B6A69};    // "abcdefghijkl"
// Leaf 0x40000003: EBX bit 0 (CreatePartitions) only in the root partition. The
// guest's is an Azure guest's "privilege flags high 0x3b8030"; the host's the same
// with that bit set.
constexpr CpuidRegisters kHyperVGuestPrivileges{0x00002E7F, 0x003B8030, 0, 0};
constexpr CpuidRegisters kHyperVRootPrivileges{0x00002E7F, 0x003B8031, 0, 0};

struct Dmi {
  const char* vendor;
  const char* product;
  const char* board;
  const char* bios;
};

VirtualizationFiles WithDmi(const Dmi& dmi) {
  VirtualizationFiles files;
  // sysfs ends each value with a newline.
  auto text = [](const char* s) { return s ? std::optional<std::string>(std::string(s) + "\n") : std::nullopt; };
  files.sysVendor = text(dmi.vendor);
  files.productName = text(dmi.product);
  files.boardVendor = text(dmi.board);
  files.biosVendor = text(dmi.bios);
  return files;
}

HypervisorRegisters Cpu(CpuidRegisters leaf1, std::optional<CpuidRegisters> vendor = std::nullopt,
                        std::optional<CpuidRegisters> privileges = std::nullopt) {
  return {leaf1, vendor, privileges};
}

struct MachineCase {
  const char* name;
  HypervisorRegisters cpu;
  std::optional<VirtualizationFiles> files;
  Kind kind;
  std::string what;
  std::string line;
};

std::vector<MachineCase> MachineCases() {
  const Dmi qemu{"QEMU", "Standard PC (Q35 + ICH9, 2009)", nullptr, "SeaBIOS"};
  const Dmi vmware{"VMware, Inc.", "VMware Virtual Platform", "Intel Corporation", "Phoenix Technologies LTD"};
  const Dmi vbox{"innotek GmbH", "VirtualBox", "Oracle Corporation", "innotek GmbH"};
  const Dmi hyperv{"Microsoft Corporation", "Virtual Machine", "Microsoft Corporation", "Microsoft Corporation"};
  const Dmi surface{"Microsoft Corporation", "Surface Pro 7", "Microsoft Corporation", "Microsoft Corporation"};
  const Dmi xen{"Xen", "HVM domU", nullptr, "Xen"};
  const Dmi ec2{"Amazon EC2", "m5.large", "Amazon EC2", "Amazon EC2"};
  const Dmi ec2Metal{"Amazon EC2", "c5.metal", "Amazon EC2", "Amazon EC2"};
  const Dmi dell{"Dell Inc.", "Latitude 7490", "Dell Inc.", "Dell Inc."};
  return {
      {"KVM under QEMU: DMI names QEMU", Cpu(kGuestAmdLeaf1, kKvm), WithDmi(qemu), Kind::vm, "QEMU",
       "virtualization: virtual machine (QEMU; processor's hypervisor bit, hypervisor signature \"KVMKVMKVM\", "
       "DMI vendor \"QEMU\")"},
      {"VMware", Cpu(kGuestAmdLeaf1, kVmware), WithDmi(vmware), Kind::vm, "VMware",
       "virtualization: virtual machine (VMware; processor's hypervisor bit, hypervisor signature \"VMwareVMware\", "
       "DMI vendor \"VMware, Inc.\", DMI product \"VMware Virtual Platform\")"},
      // VirtualBox's KVM interface: the signature says KVM, the firmware VirtualBox.
      {"VirtualBox with its KVM interface", Cpu(kGuestAmdLeaf1, kKvm), WithDmi(vbox), Kind::vm, "VirtualBox",
       "virtualization: virtual machine (VirtualBox; processor's hypervisor bit, hypervisor signature \"KVMKVMKVM\", "
       "DMI vendor \"innotek GmbH\", DMI product \"VirtualBox\", DMI BIOS vendor \"innotek GmbH\")"},
      {"Hyper-V guest", Cpu(kGuestAmdLeaf1, kHyperV, kHyperVGuestPrivileges), WithDmi(hyperv), Kind::vm, "Hyper-V",
       "virtualization: virtual machine (Hyper-V; processor's hypervisor bit, hypervisor signature \"Microsoft Hv\", "
       "DMI vendor \"Microsoft Corporation\", DMI product \"Virtual Machine\")"},
      // Windows with virtualization-based security runs over Hyper-V as its root partition.
      {"Hyper-V's own host", Cpu(kRootIntelLeaf1, kHyperV, kHyperVRootPrivileges), WithDmi(surface), Kind::none, "",
       "virtualization: none (processor's hypervisor bit, hypervisor signature \"Microsoft Hv\", the hypervisor's own "
       "root partition (its host), DMI vendor \"Microsoft Corporation\", DMI product \"Surface Pro 7\")"},
      {"a Surface without hypervisor is no Hyper-V guest", Cpu(kBareIntelLeaf1), WithDmi(surface), Kind::none, "",
       "virtualization: none (processor without the hypervisor bit, DMI vendor \"Microsoft Corporation\", "
       "DMI product \"Surface Pro 7\")"},
      {"Xen HVM guest", Cpu(kGuestAmdLeaf1), WithDmi(xen), Kind::vm, "Xen",
       "virtualization: virtual machine (Xen; processor's hypervisor bit, DMI vendor \"Xen\", DMI BIOS vendor \"Xen\")"},
      {"EC2 instance", Cpu(kGuestAmdLeaf1, kKvm), WithDmi(ec2), Kind::vm, "Amazon EC2",
       "virtualization: virtual machine (Amazon EC2; processor's hypervisor bit, hypervisor signature \"KVMKVMKVM\", "
       "DMI vendor \"Amazon EC2\")"},
      {"EC2 bare metal", Cpu(kBareIntelLeaf1), WithDmi(ec2Metal), Kind::none, "",
       "virtualization: none (processor without the hypervisor bit, DMI vendor \"Amazon EC2\", DMI product \"c5.metal\")"},
      {"a laptop", Cpu(kBareIntelLeaf1), WithDmi(dell), Kind::none, "",
       "virtualization: none (processor without the hypervisor bit, DMI vendor \"Dell Inc.\", DMI product "
       "\"Latitude 7490\")"},
      // The build machine: a bhyve guest without DMI.
      {"bhyve without DMI", Cpu(kGuestAmdLeaf1, kBhyve), VirtualizationFiles{}, Kind::vm, "bhyve",
       "virtualization: virtual machine (bhyve; processor's hypervisor bit, hypervisor signature \"bhyve bhyve \")"},
      {"a hypervisor not known", Cpu(kGuestAmdLeaf1, kUnnamed), VirtualizationFiles{}, Kind::vm, "",
       "virtualization: virtual machine (an unnamed hypervisor; processor's hypervisor bit, hypervisor signature "
       "\"abcdefghijkl\")"},
      // Windows: the files are not looked at.
      {"Windows, hypervisor bit", Cpu(kGuestAmdLeaf1, kVmware), std::nullopt, Kind::vm, "VMware",
       "virtualization: virtual machine (VMware; processor's hypervisor bit, hypervisor signature \"VMwareVMware\")"},
      {"Windows, no hypervisor bit", Cpu(kBareIntelLeaf1), std::nullopt, Kind::unknown, "",
       "virtualization: unknown (processor without the hypervisor bit, no container markers on this system)"},
      // Neither CPUID nor DMI (an ARM board): nothing could have told.
      {"nothing to tell by", HypervisorRegisters{}, VirtualizationFiles{}, Kind::unknown, "",
       "virtualization: unknown (neither processor identification nor DMI)"},
  };
}

TEST(ClassifyVirtualization, MachinesAsTheyShowThemselves) {
  for (const MachineCase& c : MachineCases()) {
    SCOPED_TRACE(c.name);
    const Virtualization v = ClassifyVirtualization(c.cpu, c.files);
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.what, c.what);
    EXPECT_EQ(VirtualizationLine(v), c.line);
  }
}

TEST(ClassifyVirtualization, XenControlDomainIsAHost) {
  VirtualizationFiles dom0 = WithDmi({"Dell Inc.", "PowerEdge R740", "Dell Inc.", "Dell Inc."});
  dom0.xenCapabilities = "control_d\n";
  constexpr CpuidRegisters xenSignature{0x40000005, 0x566E6558, 0x65584D4D, 0x4D4D566E};  // "XenVMMXenVMM"
  EXPECT_EQ(ClassifyVirtualization(Cpu(kGuestAmdLeaf1, xenSignature), dom0).kind, Kind::none);
  // A guest's capabilities file is empty.
  dom0.xenCapabilities = "";
  const Virtualization guest = ClassifyVirtualization(Cpu(kGuestAmdLeaf1, xenSignature), dom0);
  EXPECT_EQ(guest.kind, Kind::vm);
  EXPECT_EQ(guest.what, "Xen");
}

struct ContainerCase {
  const char* name;
  VirtualizationFiles files;
  std::string what;
  std::string line;
};

std::vector<ContainerCase> ContainerCases() {
  std::vector<ContainerCase> cases;
  VirtualizationFiles f;
  f.dockerEnv = true;
  cases.push_back({"docker", f, "docker", "virtualization: container (docker; /.dockerenv)"});
  f = {};
  f.containerEnv = true;
  f.pid1Environment = std::string("PATH=/usr/bin\0container=podman\0HOME=/\0", 39);
  cases.push_back({"podman", f, "podman",
                   "virtualization: container (podman; PID 1's container variable \"podman\", /run/.containerenv)"});
  f = {};
  f.systemdContainer = "systemd-nspawn\n";
  f.pid1Environment = std::string("container=systemd-nspawn\0container_uuid=9c1c\0", 46);
  cases.push_back({"nspawn: the manager's file first", f, "systemd-nspawn",
                   "virtualization: container (systemd-nspawn; /run/systemd/container \"systemd-nspawn\", PID 1's "
                   "container variable \"systemd-nspawn\")"});
  f = {};
  f.pid1Environment = std::string("TERM=linux\0container=lxc", 25);  // the last entry without its NUL
  cases.push_back({"lxc", f, "lxc", "virtualization: container (lxc; PID 1's container variable \"lxc\")"});
  f = {};
  f.kernelRelease = "5.15.167.4-microsoft-standard-WSL2\n";
  cases.push_back({"WSL 2", f, "WSL", "virtualization: container (WSL; kernel release \"5.15.167.4-microsoft-standard-WSL2\")"});
  f = {};
  f.kernelRelease = "4.4.0-19041-Microsoft\n";
  cases.push_back({"WSL 1", f, "WSL", "virtualization: container (WSL; kernel release \"4.4.0-19041-Microsoft\")"});
  f = {};
  f.openVz = true;
  cases.push_back({"OpenVZ", f, "OpenVZ", "virtualization: container (OpenVZ; /proc/vz)"});
  // A container in a virtual machine: the container is what the program sees.
  f = WithDmi({"QEMU", "Standard PC (i440FX + PIIX, 1996)", nullptr, "SeaBIOS"});
  f.dockerEnv = true;
  cases.push_back({"docker in a QEMU guest", f, "docker", "virtualization: container (docker; /.dockerenv)"});
  // Outside input reaches the terminal escaped.
  f = {};
  f.systemdContainer = "ev\"il\x1b[2J\\\n";
  cases.push_back({"a marker holding control characters", f, "ev\"il\x1b[2J\\",
                   "virtualization: container (ev\\x22il\\x1B[2J\\x5C; /run/systemd/container \"ev\\\"il\\x1B[2J\\\\\")"});
  return cases;
}

TEST(ClassifyVirtualization, ContainerMarkers) {
  for (const ContainerCase& c : ContainerCases()) {
    SCOPED_TRACE(c.name);
    const Virtualization v = ClassifyVirtualization(Cpu(kGuestAmdLeaf1, kKvm), c.files);
    EXPECT_EQ(v.kind, Kind::container);
    EXPECT_EQ(v.what, c.what);
    EXPECT_EQ(VirtualizationLine(v), c.line);
  }
}

TEST(ClassifyVirtualization, EmptyMarkersAreNoContainer) {
  VirtualizationFiles f = WithDmi({"Dell Inc.", "Latitude 7490", "Dell Inc.", "Dell Inc."});
  f.systemdContainer = "\n";
  f.pid1Environment = std::string("container=\0HOME=/\0", 18);
  f.kernelRelease = "6.1.0-28-amd64\n";
  EXPECT_EQ(ClassifyVirtualization(Cpu(kBareIntelLeaf1), f).kind, Kind::none);
}

TEST(ClassifyVirtualization, AFileThatCannotBeReadLeavesNoneUnknown) {
  VirtualizationFiles f = WithDmi({"Dell Inc.", "Latitude 7490", "Dell Inc.", "Dell Inc."});
  f.problems.push_back("/run/systemd/container is not a regular file");
  const Virtualization bare = ClassifyVirtualization(Cpu(kBareIntelLeaf1), f);
  EXPECT_EQ(bare.kind, Kind::unknown);
  EXPECT_EQ(VirtualizationLine(bare),
            "virtualization: unknown (processor without the hypervisor bit, DMI vendor \"Dell Inc.\", DMI product "
            "\"Latitude 7490\", /run/systemd/container is not a regular file)");
  // What the processor says still holds.
  EXPECT_EQ(ClassifyVirtualization(Cpu(kGuestAmdLeaf1, kKvm), f).kind, Kind::vm);
}

TEST(ReadHypervisorRegisters, AsksTheHypervisorLeavesOnlyWhereTheyMeanSomething) {
  struct Case {
    const char* name;
    std::map<DWORD, CpuidRegisters> leaves;
    std::vector<std::string> calls;
  };
  const CpuidRegisters leaf0{0x0000000D, 0x68747541, 0x444D4163, 0x69746E65};
  const Case cases[] = {
      // 1. no leaf 1, 2. no hypervisor bit: leaf 0x40000000 holds another leaf's data.
      {"no leaf 1", {}, {"cpuid 0"}},
      {"bare", {{0, leaf0}, {1, kBareIntelLeaf1}, {0x40000000, kKvm}}, {"cpuid 0", "cpuid 1"}},
      // 3. a guest, 4. Hyper-V's privileges asked, 5. not asked beyond its highest leaf.
      {"KVM", {{0, leaf0}, {1, kGuestAmdLeaf1}, {0x40000000, kKvm}}, {"cpuid 0", "cpuid 1", "cpuid 1073741824"}},
      {"Hyper-V",
       {{0, leaf0}, {1, kGuestAmdLeaf1}, {0x40000000, kHyperV}, {0x40000003, kHyperVRootPrivileges}},
       {"cpuid 0", "cpuid 1", "cpuid 1073741824", "cpuid 1073741827"}},
      {"Hyper-V with two leaves",
       {{0, leaf0}, {1, kGuestAmdLeaf1}, {0x40000000, {0x40000001, kHyperV.ebx, kHyperV.ecx, kHyperV.edx}}},
       {"cpuid 0", "cpuid 1", "cpuid 1073741824"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.cpuid = c.leaves;
    const HypervisorRegisters cpu = ReadHypervisorRegisters(platform);
    EXPECT_EQ(platform.calls, c.calls);
    EXPECT_EQ(cpu.leaf1.has_value(), c.calls.size() > 1);
    EXPECT_EQ(cpu.vendorLeaf.has_value(), c.calls.size() > 2);
    EXPECT_EQ(cpu.privilegeLeaf.has_value(), c.calls.size() > 3);
  }
}

TEST(ReadHypervisorRegisters, HyperVRootPartitionThroughThePlatform) {
  FakePlatform platform;
  platform.cpuid = {{0, {0x16, 0, 0, 0}}, {1, kRootIntelLeaf1}, {0x40000000, kHyperV}, {0x40000003, kHyperVRootPrivileges}};
  EXPECT_EQ(ClassifyVirtualization(ReadHypervisorRegisters(platform), VirtualizationFiles{}).kind, Kind::none);
  platform.cpuid[0x40000003] = kHyperVGuestPrivileges;
  const Virtualization guest = ClassifyVirtualization(ReadHypervisorRegisters(platform), VirtualizationFiles{});
  EXPECT_EQ(guest.kind, Kind::vm);
  EXPECT_EQ(guest.what, "Hyper-V");
}

}  // namespace
