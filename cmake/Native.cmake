# The native Linux build: the portable code, its tests under ASan and UBSan, later the operator tools
# and fuzz targets.
option(KF_SANITIZE "Build the native code with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
if(KF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

option(KF_FUZZ "Build the libFuzzer targets (needs clang) instead of the tests and tools" OFF)
if(KF_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

target_sources(kf_core PRIVATE app/ansi_posix.cpp)

if(KF_FUZZ)
  add_subdirectory(tests/fuzz)
  return()
endif()
find_package(GTest REQUIRED)
add_subdirectory(tests/core)
add_subdirectory(tools/publisher)
