# SPDX-License-Identifier: MIT
# Cross-builds the Windows programs (grindle.exe and its companions) with
# Debian's MinGW-w64 toolchain, package g++-mingw-w64-x86-64-posix:
#
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
#   cmake --build build-windows
#
# The programs are linked statically, so each .exe runs on its own on any
# 64-bit Windows, with no DLL to ship beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# There is no GoogleTest for this toolchain; the tests run in the native build.
set(BUILD_TESTING OFF CACHE BOOL "Build the tests")
