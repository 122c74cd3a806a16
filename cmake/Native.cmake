# The native Linux build: the portable code, its tests under ASan and UBSan, later the operator tools
# and fuzz targets.
target_sources(kf_core PRIVATE base/ansi_posix.cpp)

if(KF_FUZZ)
  add_subdirectory(tests/fuzz)
  return()
endif()
find_package(GTest REQUIRED)
add_subdirectory(tests/core)
add_subdirectory(tools/publisher)
add_subdirectory(tests/publisher)
