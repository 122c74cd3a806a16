# The launcher itself: a 32-bit GUI program cross-built with mingw-w64, its tests run under wine, and
# the native build driven from here so that one ctest run covers both. The same files build the
# launcher for x64 as a portability check.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
# No DLL beside the programs: the C, C++ and thread runtimes are linked in.
add_link_options(-static -static-libgcc -static-libstdc++)

# A 32-bit program gets the 4 GB address space on 64-bit Windows only when it says it copes with
# addresses above 2 GB; an x64 program has it anyway, and its linker knows no such flag.
function(kf_large_address_aware target)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -Wl,--large-address-aware)
  endif()
endfunction()

# GoogleTest from the sources Debian's googletest package installs (in a function, so that its flags
# stay its own).
function(kf_add_googletest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  kf_test_folder_flags()
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/deps/googletest EXCLUDE_FROM_ALL)
endfunction()
kf_add_googletest()

# Every Windows program of the build runs under wine, on a virtual display the tests start and stop.
set(KF_WINE_STATE ${CMAKE_BINARY_DIR}/wine)
set(KF_WINE_STATE_SCRIPT ${CMAKE_BINARY_DIR}/wine-env.sh)
set(KF_OPERATOR_STATE ${CMAKE_BINARY_DIR}/operator)
foreach(script wine-run wine-env operator-env)
  configure_file(cmake/${script}.sh.in ${CMAKE_BINARY_DIR}/${script}.sh @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

# SHA-256 from CNG, which every Windows since Vista has.
target_sources(kf_core PRIVATE base/ansi_windows.cpp update/sha256_windows.cpp update/signature_windows.cpp)
target_link_libraries(kf_core PUBLIC bcrypt)

# The launcher's code in its layers, each a library that links only the layers below it, so that a
# reader sees what may use what (tests/layers checks the includes the same way), and tests link the same
# code as the program. From the ground up: base; net, ui and browser on it; telemetry and update on net;
# forms on ui and browser; the application on top.
add_library(kf_base STATIC
  base/build_hosts.cpp
  base/folders.cpp
  base/log.cpp
  base/message_box.cpp
  base/profile.cpp
  base/shell.cpp
  base/strings.cpp
  base/system_text.cpp
  base/ui_tasks.cpp
  base/unique_com.cpp
)
target_include_directories(kf_base PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(kf_base PUBLIC kf_core wininet shlwapi shell32 ole32 oleaut32 uuid user32 advapi32 gdi32 gdiplus)

add_library(kf_net STATIC
  net/download_attempt.cpp
  net/download_resume.cpp
  net/download_log.cpp
  net/download_task.cpp
  net/http_downloader.cpp
  net/plain_http_get.cpp
  net/thread_holder.cpp
)
target_link_libraries(kf_net PUBLIC kf_base)

add_library(kf_ui STATIC
  ui/image.cpp
  ui/kv_button.cpp
  ui/kv_control.cpp
  ui/kv_image.cpp
  ui/kv_label.cpp
  ui/kv_form.cpp
)
target_link_libraries(kf_ui PUBLIC kf_base gdiplus msimg32 gdi32)

add_library(kf_browser STATIC
  browser/browser_site.cpp
  browser/browser_view.cpp
  browser/script_call.cpp
  browser/super_call.cpp
)
target_link_libraries(kf_browser PUBLIC kf_base)

add_library(kf_telemetry STATIC
  telemetry/install_stats.cpp
  telemetry/machine_id.cpp
  telemetry/netbar.cpp
)
target_link_libraries(kf_telemetry PUBLIC kf_net iphlpapi)

add_library(kf_update STATIC
  update/file_io.cpp
  update/game_client.cpp
  update/manifest_file.cpp
  update/package_file.cpp
  update/package_stream.cpp
  update/disk_space.cpp
  update/signed_objects.cpp
  update/update_driver.cpp
  update/heal_repair.cpp
  update/update_requests.cpp
  update/update_session.cpp
  update/update_state.cpp
  update/update_steps.cpp
  update/update_ui.cpp
  update/version_check.cpp
  update/version_files.cpp
)
target_link_libraries(kf_update PUBLIC kf_net)

add_library(kf_forms STATIC
  forms/form_back.cpp
  forms/form_game.cpp
  forms/form_login.cpp
  forms/form_login_messages.cpp
  forms/form_third_login.cpp
  forms/forms_host.cpp
)
target_link_libraries(kf_forms PUBLIC kf_ui kf_browser)

add_library(kf_app STATIC
  app/downloads.cpp
  app/global_module.cpp
  app/launcher.cpp
  app/message_loop.cpp
)
target_link_libraries(kf_app PUBLIC kf_forms kf_update kf_telemetry comctl32)
foreach(layer kf_base kf_net kf_ui kf_browser kf_telemetry kf_update kf_forms kf_app)
  kf_warnings(${layer})
endforeach()

add_executable(KivoFerry WIN32 app/main.cpp res/launcher.rc)
# The resource script names the skin pictures and the manifest; a changed one rebuilds it.
file(GLOB kf_skin_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/skin/*)
set_source_files_properties(res/launcher.rc PROPERTIES OBJECT_DEPENDS
  "${kf_skin_files};${CMAKE_SOURCE_DIR}/res/launcher.ico;${CMAKE_SOURCE_DIR}/res/window_resources.rc;${CMAKE_SOURCE_DIR}/res/launcher.manifest")
target_link_libraries(KivoFerry PRIVATE kf_app)
target_link_options(KivoFerry PRIVATE -municode)
kf_large_address_aware(KivoFerry)
kf_warnings(KivoFerry)

# The same portable code built natively, in its own build tree, with sanitizers.
include(ExternalProject)
ExternalProject_Add(native
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/native
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
)
set(KF_NATIVE_BIN ${CMAKE_BINARY_DIR}/native/bin)

add_test(NAME wine_start COMMAND ${CMAKE_BINARY_DIR}/wine-env.sh prepare)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine)
add_test(NAME wine_stop COMMAND ${CMAKE_BINARY_DIR}/wine-env.sh stop)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

add_test(NAME operator_start COMMAND ${CMAKE_BINARY_DIR}/operator-env.sh start)
set_tests_properties(operator_start PROPERTIES FIXTURES_SETUP operator)
add_test(NAME operator_stop COMMAND ${CMAKE_BINARY_DIR}/operator-env.sh stop)
set_tests_properties(operator_stop PROPERTIES FIXTURES_CLEANUP operator)
# The operator's web pages as the launcher reads them; plain Python, no wine.
add_test(NAME operator_pages COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/operator/test_pages.py)
# The nginx configuration template an operator starts from; plain Python and nginx, no wine.
add_test(NAME operator_nginx COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/operator/test_nginx.py)
# The same pages in headless Chromium; screenshots of them go to pages/ in the build folder.
add_test(NAME operator_pages_browser
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/operator/test_pages_browser.py --shots ${CMAKE_BINARY_DIR}/pages)

# A test program of this build that runs under wine, with the reference operator server up, in a wine
# slot of its own (prefix and display): programs running side by side never see each other's changes.
function(kf_wine_test name)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "wine;operator" ENVIRONMENT "KF_WINE_SLOT=${name}" ${ARGN})
endfunction()

add_subdirectory(tests/core)
add_subdirectory(tests/imports)
add_subdirectory(tests/layers)
add_subdirectory(tests/win)
add_subdirectory(tools/publisher)
add_subdirectory(tests/publisher)
add_subdirectory(tools/skin_sample)
add_subdirectory(tools/stubs)
add_subdirectory(tools/winctl)
add_subdirectory(bench)
