# Cross build for 32-bit Windows with mingw-w64. The posix thread model gives std::mutex and
# std::thread to the C++ runtime (GoogleTest needs them).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KF_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KF_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KF_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KF_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KF_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
