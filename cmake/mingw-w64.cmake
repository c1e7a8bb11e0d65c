# What the two mingw-w64 toolchain files share; each sets CMAKE_SYSTEM_PROCESSOR,
# HOSTLENS_MINGW_TRIPLE and HOSTLENS_WINE_LOADER first.
# The -posix compilers, because the default thread model has no std::thread or std::mutex, which
# GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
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

# ctest (and test discovery) runs each test program through the Wine loader of its own width:
# the other one would start it as a second process through start.exe, which a test cannot wait
# for or stop by its process id. Without Wine the programs build, and the tests cannot run.
# scripts/wine-test-run.sh starts a program once more when Wine ended it before it ran.
find_program(HOSTLENS_WINE NAMES ${HOSTLENS_WINE_LOADER} PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(HOSTLENS_WINE NAMES ${HOSTLENS_WINE_LOADER})
if(HOSTLENS_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-test-run.sh
      ${HOSTLENS_WINE})
endif()
# Both loaders, for what a test starts that is not of its own width (an installer, msiexec).
find_program(HOSTLENS_WINE32 NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(HOSTLENS_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
