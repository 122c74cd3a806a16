// Resource numbers shared by the resource scripts and the code: plain defines, which both read.
#pragma once

#define IDS_TITLE 103
#define IDS_WINDOW_CLASS 109
#define IDI_LAUNCHER 151

// The game window's tools menu and its commands.
#define IDR_TOOLS_MENU 149
#define IDM_TOOLS_REFRESH 32774
#define IDM_TOOLS_AUTORUN 32776
#define IDM_TOOLS_CLEAR_CACHE 32778

// The tray icon's menu and its commands.
#define IDR_TRAY_MENU 156
#define IDM_TRAY_OPEN 32781
#define IDM_TRAY_EXIT 32782
