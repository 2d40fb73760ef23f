#pragma once

// Resource and control ids of the request tool.
inline constexpr unsigned IDR_MAINFRAME = 128;
inline constexpr unsigned IDD_REQUEST_DIALOG = 102;
inline constexpr int IDC_EDIT_NAME = 1006;
inline constexpr int IDC_EDIT_COMPANY = 1007;
