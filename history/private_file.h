#pragma once

#include <string>

#include "history/history_types.h"

/// Makes sure a history file may be opened at path: an existing regular file is
/// taken as it is; a symbolic link (whatever it points to) and anything else that is
/// no regular file are refused (refusedPath); a missing one is made empty with mode
/// 0600 and no other permission at any time, whatever the umask. Fails (cannotOpen)
/// with the system's reason and the path.
HistoryResult<void> EnsurePrivateFile(const std::string& path);
