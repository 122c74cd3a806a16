// Resource numbers the launcher loads.
#pragma once

#define IDS_TITLE 103
#define IDS_WINDOW_CLASS 109
#define IDI_LAUNCHER 151
