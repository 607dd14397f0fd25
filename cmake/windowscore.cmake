# The Windows build of the core (-DVC_WINDOWS_CORE=ON with cmake/mingw-w64.cmake):
# the QtCore-only logic that needs nothing Linux-only, the Windows backends of
# the platform seams, and their tests, which tests/windows/run-under-wine runs.
# Out for now: service/http (libcurl), common/secretbox (OpenSSL), common/text
# (OpenCC), common/codepage (iconv), the POSIX file helpers (posixfile,
# changejournal, identity), and every unit that needs one of them; the windows.
find_package(Qt6 REQUIRED COMPONENTS Core)
find_package(Threads REQUIRED)

set(VCWIN_CORE_SOURCES
    client/app/updaterlookup.cpp
    client/common/codec.cpp client/common/dottedquad.cpp client/common/inidocument.cpp
    client/games/delimitedsplit.cpp client/games/gamepage.cpp
    client/lines/probepool.cpp client/platform/icmp.cpp client/platform/threadedechoengine.cpp
    client/platform/gatewaymac.cpp client/platform/registrytree.cpp
    client/platform/shelltarget.cpp client/platform/factory/makeplatform.cpp
    client/service/jsonreader.cpp
    client/tunnel/servicemanager.cpp)
# The Windows backends sit beside platform/linux: they may include the seams and
# the base pieces only (checked before anything compiles, as on Linux).
include(cmake/layers.cmake)
file(APPEND "${VC_LAYER_TABLE}" "platform/win: platform/win platform base\n")

# The base folder is QtCore only by rule, so it comes whole.
file(GLOB VCWIN_PLATFORM_SOURCES CONFIGURE_DEPENDS client/base/*.cpp client/platform/sim/*.cpp
     client/platform/win/*.cpp)
add_library(vccorewin STATIC ${VCWIN_CORE_SOURCES} ${VCWIN_PLATFORM_SOURCES})
target_include_directories(vccorewin PUBLIC ${PROJECT_SOURCE_DIR})
# Wide-character Win32 only; Windows 7 is the oldest the backends call into.
target_compile_definitions(vccorewin PUBLIC VC_VERSION="${PROJECT_VERSION}" UNICODE _UNICODE
                           WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
target_link_libraries(vccorewin PUBLIC Qt6::Core Threads::Threads
                      PRIVATE advapi32 iphlpapi ws2_32 shell32 user32 wininet ntdll crypt32)
add_dependencies(vccorewin vc_layer_check)

if(NOT VC_WINDOWS_TESTS)
  return()
endif()

# GoogleTest from Debian's source package, built with the cross compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

add_library(vcwintestmain STATIC tests/support/testmain.cpp)
target_link_libraries(vcwintestmain PUBLIC vccorewin gtest gmock)

# The core's own unit tests that build on Windows as they are.
add_executable(unit_tests_win
    tests/unit/app_delay_worker_test.cpp tests/unit/common_codec_test.cpp
    tests/unit/inidocument_test.cpp tests/unit/jsonreader_test.cpp tests/unit/platform_routes_test.cpp
    tests/unit/platform_simras_test.cpp emulator/encoders.cpp)
target_link_libraries(unit_tests_win PRIVATE vcwintestmain)
target_compile_definitions(unit_tests_win PRIVATE VC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# The Windows backends against what Wine implements.
file(GLOB WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS tests/windows/*.cpp)
add_executable(windows_backend_tests ${WINDOWS_TEST_SOURCES})
target_link_libraries(windows_backend_tests PRIVATE vcwintestmain iphlpapi ws2_32 wininet advapi32 user32)

enable_testing()
foreach(t unit_tests_win windows_backend_tests)
  add_test(NAME ${t} COMMAND ${t})
endforeach()
