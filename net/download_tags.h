// What kind of request a download task is: the application's callback routes by it.
#pragma once

enum DownloadTag {
    DT_VERSION_INI = 0,
    DT_UPGRADER = 1,
    DT_INSTALL_REPORT = 3,
    DT_UNINSTALL_REPORT = 4,
    DT_ACTIVE_REPORT = 5,
    DT_THIRD_INSTALL_REPORT = 6,
    DT_VER_JS = 8,
    DT_BETA_VER = 9,
    DT_MINIVER_INI = 10,
    DT_MANIFEST = 11,
    DT_MANIFEST_SPECIAL = 12,
    DT_FILE = 13,
    DT_FILE_SPECIAL = 14,
    DT_PACKAGE = 15,
    DT_SIGNATURE = 16,  // the detached signature of an object of the update road
};
