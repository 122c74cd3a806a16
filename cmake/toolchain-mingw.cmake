# What both mingw-w64 cross builds share; the toolchain file of each sets KF_MINGW_TRIPLE and the
# processor first. The posix thread model gives std::mutex and std::thread to the C++ runtime
# (GoogleTest needs them).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${KF_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KF_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KF_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KF_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
