# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix): a static
# zelkc.exe that needs no DLL beyond the system's. The tests run under Wine (wine64).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: std::thread and std::mutex need it.
set(ZELKC_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELKC_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELKC_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELKC_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZELKC_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime and the thread library linked in, so the programs start on a bare system.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run through Wine. Debian keeps the 64-bit loader outside PATH.
find_program(ZELKC_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(ZELKC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELKC_WINE})
endif()
