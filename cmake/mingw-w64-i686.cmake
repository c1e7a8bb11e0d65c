# Cross-builds Hostlens for 32-bit Windows with mingw-w64 and runs the test programs under Wine.
#   cmake -S . -B build-windows/i686 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(HOSTLENS_MINGW_TRIPLE i686-w64-mingw32)
set(HOSTLENS_WINE_LOADER wine) # Debian's 32-bit loader, /usr/lib/wine/wine
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
