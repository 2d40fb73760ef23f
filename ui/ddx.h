#pragma once

// The data-exchange routines that DoDataExchange calls, one per kind of member.

#include "classlib/cstring.h"
#include "ui/cdataexchange.h"

/// Moves the text of control id into value (save direction) or value into the control.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
