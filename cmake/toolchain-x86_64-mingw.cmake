# Cross build for 64-bit Windows with mingw-w64. The product stays 32-bit: this build only shows that
# the launcher's source compiles and links cleanly for x64 (tools/test.sh builds the launcher alone).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KF_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
