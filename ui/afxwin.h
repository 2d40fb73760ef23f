#pragma once

// The window layer as the application code sees it.

#include "classlib/messagebox.h"
#include "ui/cfiledialog.h"
#include "ui/cmdtarget.h"
#include "ui/cwinapp.h"
#include "ui/cwnd.h"
#include "ui/wintypes.h"
