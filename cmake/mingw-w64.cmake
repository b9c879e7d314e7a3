# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix-threads
# variant of g++-mingw-w64-x86-64), linked statically so azl.exe needs no
# DLL beside it. Programs built here run under Wine: cmake/wine-run.sh is
# the emulator CTest puts before each test binary.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(AZL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${AZL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${AZL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${AZL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${AZL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread go into each program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
