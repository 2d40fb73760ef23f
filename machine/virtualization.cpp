#include "machine/virtualization.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr DWORD kHypervisorBit = 1u << 31;  // CPUID leaf 1, ECX
constexpr DWORD kVendorLeaf = 0x40000000;
constexpr DWORD kPrivilegeLeaf = 0x40000003;
constexpr DWORD kCreatePartitions = 1u << 0;  // leaf 0x40000003 EBX: only the root partition has it

// Hypervisors' CPUID signatures (leaf 0x40000000, EBX ECX EDX), as each documents
// its own: KVM's API documentation, Hyper-V's hypervisor interface documentation,
// VMware's, Xen's and VirtualBox's guest interfaces, QEMU's TCG and bhyve's sources,
// Parallels' (its letters pairwise swapped).
struct Signature {
  std::string_view text;
  const char* name;
};
constexpr Signature kSignatures[] = {
    {std::string_view("KVMKVMKVM\0\0\0", 12), "KVM"},
    {"Microsoft Hv", "Hyper-V"},
    {"VMwareVMware", "VMware"},
    {"XenVMMXenVMM", "Xen"},
    {"VBoxVBoxVBox", "VirtualBox"},
    {"TCGTCGTCGTCG", "QEMU"},
    {" lrpepyh  vr", "Parallels"},
    {"bhyve bhyve ", "bhyve"},
    {"ACRNACRNACRN", "ACRN"},
};

// DMI strings that only virtual machines carry, matched at their start. The Hyper-V
// and EC2 rows look at the product too: Microsoft's own laptops and EC2's bare-metal
// machines carry those vendors as well.
enum class DmiField { sysVendor, productName, boardVendor, biosVendor };
struct DmiRule {
  DmiField field;
  std::string_view prefix;
  const char* name;
  std::string_view productPrefix = {};   // required too, when given
  std::string_view productNotSuffix = {};  // ruled out, when given
};
constexpr DmiRule kDmiRules[] = {
    {DmiField::sysVendor, "QEMU", "QEMU"},
    {DmiField::productName, "KVM", "KVM"},
    {DmiField::sysVendor, "VMware", "VMware"},
    {DmiField::productName, "VMware", "VMware"},
    {DmiField::productName, "VMW", "VMware"},
    {DmiField::sysVendor, "innotek GmbH", "VirtualBox"},
    {DmiField::productName, "VirtualBox", "VirtualBox"},
    {DmiField::biosVendor, "innotek GmbH", "VirtualBox"},
    {DmiField::sysVendor, "Xen", "Xen"},
    {DmiField::biosVendor, "Xen", "Xen"},
    {DmiField::sysVendor, "Parallels", "Parallels"},
    {DmiField::productName, "Parallels", "Parallels"},
    {DmiField::sysVendor, "Microsoft Corporation", "Hyper-V", "Virtual Machine"},
    {DmiField::sysVendor, "Bochs", "Bochs"},
    {DmiField::biosVendor, "Bochs", "Bochs"},
    {DmiField::sysVendor, "BHYVE", "bhyve"},
    {DmiField::sysVendor, "Amazon EC2", "Amazon EC2", {}, ".metal"},
    {DmiField::productName, "Google Compute Engine", "Google Compute Engine"},
    {DmiField::productName, "OpenStack", "OpenStack"},
    {DmiField::boardVendor, "QEMU", "QEMU"},
};

const char* DmiFieldName(DmiField field) {
  switch (field) {
    case DmiField::sysVendor: return "DMI vendor";
    case DmiField::productName: return "DMI product";
    case DmiField::boardVendor: return "DMI board vendor";
    case DmiField::biosVendor: return "DMI BIOS vendor";
  }
  return "";
}

const std::optional<std::string>& DmiText(const VirtualizationFiles& files, DmiField field) {
  switch (field) {
    case DmiField::sysVendor: return files.sysVendor;
    case DmiField::productName: return files.productName;
    case DmiField::boardVendor: return files.boardVendor;
    case DmiField::biosVendor: return files.biosVendor;
  }
  return files.sysVendor;
}

// A file's text without the line end and blanks around it: sysfs and the marker
// files end their value with a newline.
std::string Trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n";
  const size_t start = text.find_first_not_of(kBlank);
  if (start == std::string_view::npos) return {};
  return std::string(text.substr(start, text.find_last_not_of(kBlank) - start + 1));
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string SignatureText(const CpuidRegisters& r) {
  std::string text;
  for (const DWORD word : {r.ebx, r.ecx, r.edx}) {
    for (int i = 0; i < 4; ++i) text += static_cast<char>((word >> (8 * i)) & 0xFF);
  }
  return text;
}

// The value of PID 1's `container` variable; nullopt when it has none.
std::optional<std::string> ContainerVariable(std::string_view environment) {
  constexpr std::string_view kName = "container=";
  while (!environment.empty()) {
    const size_t end = environment.find('\0');
    const std::string_view entry = environment.substr(0, end);
    if (StartsWith(entry, kName)) return std::string(entry.substr(kName.size()));
    if (end == std::string_view::npos) break;
    environment.remove_prefix(end + 1);
  }
  return std::nullopt;
}

using Evidence = Virtualization::Evidence;

// Container markers in the order their names are trusted: what the manager declares
// first, then files it leaves, then what the kernel shows.
Virtualization ContainerOf(const VirtualizationFiles& files) {
  Virtualization found{Virtualization::Kind::container, {}, {}};
  auto add = [&](const std::string& what, Evidence evidence) {
    if (found.what.empty()) found.what = what;
    found.evidence.push_back(std::move(evidence));
  };
  if (files.systemdContainer) {
    const std::string declared = Trimmed(*files.systemdContainer);
    if (!declared.empty()) add(declared, {"/run/systemd/container", declared});
  }
  if (files.pid1Environment) {
    const auto variable = ContainerVariable(*files.pid1Environment);
    if (variable && !variable->empty()) add(*variable, {"PID 1's container variable", *variable});
  }
  if (files.containerEnv) add("podman", {"/run/.containerenv", std::nullopt});
  if (files.dockerEnv) add("docker", {"/.dockerenv", std::nullopt});
  if (files.kernelRelease) {
    const std::string release = Trimmed(*files.kernelRelease);
    if (release.find("Microsoft") != std::string::npos || release.find("WSL") != std::string::npos) {
      add("WSL", {"kernel release", release});
    }
  }
  if (files.openVz) add("OpenVZ", {"/proc/vz", std::nullopt});
  return found;
}

}  // namespace

HypervisorRegisters ReadHypervisorRegisters(Platform& platform) {
  HypervisorRegisters cpu;
  if (platform.Cpuid(0).eax < 1) return cpu;
  cpu.leaf1 = platform.Cpuid(1);
  if (!(cpu.leaf1->ecx & kHypervisorBit)) return cpu;
  cpu.vendorLeaf = platform.Cpuid(kVendorLeaf);
  if (SignatureText(*cpu.vendorLeaf) == "Microsoft Hv" && cpu.vendorLeaf->eax >= kPrivilegeLeaf) {
    cpu.privilegeLeaf = platform.Cpuid(kPrivilegeLeaf);
  }
  return cpu;
}

Virtualization ClassifyVirtualization(const HypervisorRegisters& cpu, const std::optional<VirtualizationFiles>& files) {
  if (files) {
    Virtualization container = ContainerOf(*files);
    if (!container.evidence.empty()) return container;
  }

  Virtualization result;
  std::vector<Evidence> processor;
  bool hypervisor = false;
  bool rootPartition = false;
  std::string signatureName;
  if (cpu.leaf1 && (cpu.leaf1->ecx & kHypervisorBit)) {
    hypervisor = true;
    processor.push_back({"processor's hypervisor bit", std::nullopt});
    if (cpu.vendorLeaf) {
      const std::string signature = SignatureText(*cpu.vendorLeaf);
      for (const Signature& known : kSignatures) {
        if (signature == known.text) signatureName = known.name;
      }
      const size_t end = signature.find_last_not_of('\0');
      if (end != std::string::npos) processor.push_back({"hypervisor signature", signature.substr(0, end + 1)});
      if (signature == "Microsoft Hv" && cpu.privilegeLeaf && (cpu.privilegeLeaf->ebx & kCreatePartitions)) {
        rootPartition = true;
      }
    }
  }
  if (files && files->xenCapabilities && files->xenCapabilities->find("control_d") != std::string::npos) {
    rootPartition = true;
  }

  std::vector<Evidence> dmi;
  std::string dmiName;
  bool anyDmi = false;
  if (files) {
    const std::string product = Trimmed(files->productName.value_or(std::string()));
    for (const DmiRule& rule : kDmiRules) {
      const auto& text = DmiText(*files, rule.field);
      if (!text) continue;
      const std::string value = Trimmed(*text);
      if (!StartsWith(value, rule.prefix)) continue;
      if (!rule.productPrefix.empty() && !StartsWith(product, rule.productPrefix)) continue;
      if (!rule.productNotSuffix.empty() && EndsWith(product, rule.productNotSuffix)) continue;
      if (dmiName.empty()) dmiName = rule.name;
      dmi.push_back({DmiFieldName(rule.field), value});
      if (!rule.productPrefix.empty()) dmi.push_back({"DMI product", product});
    }
    for (const DmiField field : {DmiField::sysVendor, DmiField::productName, DmiField::boardVendor, DmiField::biosVendor}) {
      if (DmiText(*files, field)) anyDmi = true;
    }
  }

  if (!dmiName.empty() || (hypervisor && !rootPartition)) {
    result.kind = Virtualization::Kind::vm;
    result.what = !dmiName.empty() ? dmiName : signatureName;
    result.evidence = std::move(processor);
    result.evidence.insert(result.evidence.end(), dmi.begin(), dmi.end());
    return result;
  }

  // Nothing says virtual: say what was looked at.
  if (hypervisor) {
    result.evidence = std::move(processor);
    result.evidence.push_back({"the hypervisor's own root partition (its host)", std::nullopt});
  } else if (cpu.leaf1) {
    result.evidence.push_back({"processor without the hypervisor bit", std::nullopt});
  }
  if (files && files->sysVendor) result.evidence.push_back({"DMI vendor", Trimmed(*files->sysVendor)});
  if (files && files->productName) result.evidence.push_back({"DMI product", Trimmed(*files->productName)});
  const bool couldTell = cpu.leaf1 || anyDmi;
  if (couldTell && files && files->problems.empty()) {
    result.kind = Virtualization::Kind::none;
    return result;
  }
  result.kind = Virtualization::Kind::unknown;
  if (!cpu.leaf1 && !anyDmi) result.evidence.push_back({"neither processor identification nor DMI", std::nullopt});
  if (!files) result.evidence.push_back({"no container markers on this system", std::nullopt});
  if (files) {
    for (const std::string& problem : files->problems) result.evidence.push_back({problem, std::nullopt});
  }
  return result;
}

const char* VirtualizationKindName(Virtualization::Kind kind) {
  switch (kind) {
    case Virtualization::Kind::none: return "none";
    case Virtualization::Kind::vm: return "vm";
    case Virtualization::Kind::container: return "container";
    case Virtualization::Kind::unknown: return "unknown";
  }
  return "unknown";
}

namespace {

// Every byte outside printable ASCII as \xNN. Inside quotes a quote or backslash
// takes a backslash; outside them it is escaped as \xNN, so that nothing looks quoted.
void AppendEscaped(std::string& out, std::string_view text, bool quoted) {
  if (quoted) out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool special = c == '"' || c == '\\';
    if (special && quoted) {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F && !special) {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  if (quoted) out += '"';
}

}  // namespace

std::string VirtualizationLine(const Virtualization& v) {
  std::string line = "virtualization: ";
  switch (v.kind) {
    case Virtualization::Kind::none: line += "none"; break;
    case Virtualization::Kind::vm: line += "virtual machine"; break;
    case Virtualization::Kind::container: line += "container"; break;
    case Virtualization::Kind::unknown: line += "unknown"; break;
  }
  const bool named = v.kind == Virtualization::Kind::vm || v.kind == Virtualization::Kind::container;
  if (!named && v.evidence.empty()) return line;
  line += " (";
  if (named) {
    if (v.what.empty()) {
      line += "an unnamed hypervisor";
    } else {
      AppendEscaped(line, v.what, false);
    }
    if (!v.evidence.empty()) line += "; ";
  }
  for (size_t i = 0; i < v.evidence.size(); ++i) {
    if (i > 0) line += ", ";
    AppendEscaped(line, v.evidence[i].source, false);
    if (v.evidence[i].value) {
      line += ' ';
      AppendEscaped(line, *v.evidence[i].value, true);
    }
  }
  line += ')';
  return line;
}
