# The Windows build of the core (-DVC_WINDOWS_CORE=ON with cmake/mingw-w64.cmake):
# the same layered libraries as on Linux with the Windows backends, and the tests
# that tests/windows/run-under-wine runs. The windows and the emulator stay out
# (no web engine or HTTP server library for Windows here).
if(NOT VC_WINDOWS_TESTS)
  return()
endif()

# GoogleTest from Debian's source package, built with the cross compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

add_library(vcwintestmain STATIC tests/support/testmain.cpp)
target_link_libraries(vcwintestmain PUBLIC vccore gtest gmock)

# The core's unit tests and the HTTP requests' tests, less those of the Linux
# backends and of the emulator's server, with the emulator's pure encoders they
# compare against.
file(GLOB WIN_UNIT_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp)
set(linux_only common_browser identity linuxicmp platform_fakes platform_make platform_registry
    platform_seams tunnel_l2tp x11hotkey sessioncodes)
foreach(t IN LISTS linux_only)
  list(REMOVE_ITEM WIN_UNIT_SOURCES ${PROJECT_SOURCE_DIR}/tests/unit/${t}_test.cpp)
endforeach()
# The HTTP tests' local servers are cpp-httplib's, from its single header.
find_path(VC_HTTPLIB_INCLUDE httplib.h REQUIRED)
add_executable(unit_tests_win ${WIN_UNIT_SOURCES} tests/integration/http_test.cpp
               emulator/encoders.cpp emulator/routelist.cpp)
target_include_directories(unit_tests_win SYSTEM PRIVATE ${VC_HTTPLIB_INCLUDE})
target_link_libraries(unit_tests_win PRIVATE vcwintestmain ws2_32)
target_compile_definitions(unit_tests_win PRIVATE VC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# The Windows backends against what Wine implements.
file(GLOB WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS tests/windows/*.cpp)
add_executable(windows_backend_tests ${WINDOWS_TEST_SOURCES})
target_link_libraries(windows_backend_tests PRIVATE vcwintestmain vc_platform_win iphlpapi ws2_32
                      wininet advapi32 user32)

enable_testing()
foreach(t unit_tests_win windows_backend_tests)
  add_test(NAME ${t} COMMAND ${t})
endforeach()
