# The native build's compiler options. Included before any target is made: directory options reach only
# the targets made after them, and the portable library must be sanitized (and fuzz-instrumented) too.
option(KF_SANITIZE "Build the native code with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
if(KF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # This build checks, it is not what ships: -O1 keeps the sanitizers' reports exact and compiles
  # about 2.4 times faster than -O3.
  foreach(lang C CXX)
    string(REPLACE "-O3" "-O1" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
  endforeach()
endif()

option(KF_FUZZ "Build the libFuzzer targets (needs clang) instead of the tests and tools" OFF)
if(KF_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
