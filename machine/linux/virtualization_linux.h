#pragma once

// Linux: gathers the files that tell a virtual machine or a container.

#include <filesystem>

#include "machine/virtualization.h"

/// The files under root ("/" on the machine itself) for ClassifyVirtualization:
/// sys/class/dmi/id/{sys_vendor,product_name,board_vendor,bios_vendor},
/// proc/xen/capabilities, run/systemd/container, proc/1/environ,
/// proc/sys/kernel/osrelease, and whether .dockerenv, run/.containerenv, proc/vz and
/// proc/bc are there. Outcomes, for each file read:
/// - missing: its text stays nullopt;
/// - proc/1/environ refused (another user's process, as PID 1 is to anyone but root,
///   and to root in some containers): nullopt as well, not a problem;
/// - any other failure (not a regular file, too large, a read error): nullopt and a
///   problem "PATH WHY".
/// Never fails as a whole.
VirtualizationFiles ReadVirtualizationFiles(const std::filesystem::path& root);
