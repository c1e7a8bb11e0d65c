# Cross-builds Hostlens for 32-bit Windows with mingw-w64 and runs the test programs under Wine.
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# The -posix compilers, because the default thread model has no std::thread or std::mutex, which
# GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(HOSTLENS_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${HOSTLENS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HOSTLENS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HOSTLENS_MINGW_TRIPLE}-windres)

# Libraries and headers come from the toolchain's own tree; programs (code generators, Wine) from
# the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${HOSTLENS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained programs: no libstdc++, libgcc or winpthread DLL to find at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest (and test discovery) runs each test program through Wine.
find_program(HOSTLENS_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HOSTLENS_WINE})
