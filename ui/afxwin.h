#pragma once

// The window layer as the application code sees it.

#include "classlib/messagebox.h"
#include "ui/cdc.h"
#include "ui/cdialog.h"
#include "ui/cfiledialog.h"
#include "ui/cmdtarget.h"
#include "ui/cpaintdc.h"
#include "ui/cwinapp.h"
#include "ui/cwnd.h"
#include "ui/ddx.h"
#include "ui/desktop.h"
#include "ui/winmain.h"
#include "ui/wintypes.h"
