# Cross-builds Hostlens for 64-bit Windows with mingw-w64 and runs the test programs under Wine's
# 64-bit loader (Debian has no wine64 on PATH; it is /usr/lib/wine/wine64).
#   cmake -S . -B build-windows/x86_64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(HOSTLENS_MINGW_TRIPLE x86_64-w64-mingw32)
set(HOSTLENS_WINE_LOADER wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
