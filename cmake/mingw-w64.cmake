# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads flavour).
# VC_MINGW_PREFIXES (a cache variable or the environment) lists the folders of the
# libraries scripts/setup-windows built for Windows (QtCore, libcurl); the host's
# Qt provides the tools (moc, rcc) through QT_HOST_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_vc_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_vc_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_vc_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_vc_triple}-windres)

if(NOT VC_MINGW_PREFIXES AND DEFINED ENV{VC_MINGW_PREFIXES})
  set(VC_MINGW_PREFIXES $ENV{VC_MINGW_PREFIXES})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${_vc_triple})
list(APPEND CMAKE_FIND_ROOT_PATH ${VC_MINGW_PREFIXES})
list(APPEND CMAKE_PREFIX_PATH ${VC_MINGW_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "Prefix of the host's Qt (moc, rcc)")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake folder of the host's Qt")
endif()

# Programs run under Wine when CMake or ctest runs them.
find_program(VC_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VC_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VC_WINE64})
endif()
