#include <windows.h>

#include "app/global_module.h"
#include "app/launcher.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Not a static: the application object is taken down in order inside LauncherMain (workers, then
    // windows and browser controls, then COM), never by static destruction behind the CRT's back.
    CGlobalModule app;
    return LauncherMain(instance, showCommand);
}
