// Resource and control ids of the request tool. Read by the resource compiler
// (res/talvenor.rc), by the build step that hands the dialog template to the Qt window
// layer (res/rc_dialog.py), and by the application code through app/resource.h, so
// each id is defined here once, in a form all three understand: one #define a line,
// a decimal or parenthesised negative value.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_REQUEST_DIALOG 102
#define IDC_EDIT_NAME 1006
#define IDC_EDIT_COMPANY 1007

// Controls that are never addressed (labels, group boxes).
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
