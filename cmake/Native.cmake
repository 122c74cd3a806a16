# The native Linux build: the portable code, its tests under ASan and UBSan, later the operator tools
# and fuzz targets.
option(KF_SANITIZE "Build the native code with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
if(KF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

target_sources(kf_core PRIVATE app/ansi_posix.cpp)

find_package(GTest REQUIRED)
add_subdirectory(tests/core)
add_subdirectory(tools/publisher)
