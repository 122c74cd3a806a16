# The native Linux build: the portable code, its tests under ASan and UBSan, later the operator tools
# and fuzz targets.
# SHA-256 from libcrypto.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_sources(kf_core PRIVATE base/ansi_posix.cpp update/sha256_posix.cpp update/signature_posix.cpp)
target_link_libraries(kf_core PUBLIC OpenSSL::Crypto)

if(KF_FUZZ)
  add_subdirectory(tests/fuzz)
  return()
endif()
find_package(GTest REQUIRED)
add_subdirectory(tests/core)
add_subdirectory(tools/publisher)
add_subdirectory(tests/publisher)
