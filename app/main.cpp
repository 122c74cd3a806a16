#include <windows.h>

#include "app/global_module.h"
#include "app/launcher.h"

// Built during static initialisation: configuration is read and the run counted before wWinMain.
static CGlobalModule g_module;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    return LauncherMain(instance, showCommand);
}
