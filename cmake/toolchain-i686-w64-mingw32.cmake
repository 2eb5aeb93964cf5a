# The Windows build: 32-bit programs for Windows from Debian's mingw-w64 cross
# compiler (g++-mingw-w64-i686-win32). Its win32 thread model uses the
# system's threads, so a program needs no winpthread DLL beside it; the GCC
# run-times are linked in for the same reason.
#
#   cmake -G Ninja -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KESTU_MINGW_TARGET i686-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${KESTU_MINGW_TARGET}-g++-win32)
find_program(CMAKE_C_COMPILER NAMES ${KESTU_MINGW_TARGET}-gcc-win32)
find_program(CMAKE_RC_COMPILER NAMES ${KESTU_MINGW_TARGET}-windres)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "${KESTU_MINGW_TARGET}-g++-win32 is missing: the Windows build needs Debian's "
                      "g++-mingw-w64-i686-win32 (or run scripts/install-deps.sh)")
endif()

# Headers and libraries from the cross compiler's root only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KESTU_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
