# The Windows build (configured with cmake/mingw-w64-i686.cmake or cmake/mingw-w64-x86_64.cmake):
# no Qt and no X11 exist for these toolchains, so it holds the rooms whose logic is plain C++,
# their Win32 adapters and the tests of both, which ctest runs under Wine (scripts/wine-env.sh
# prepares Wine for them).

if(HOSTLENS_SANITIZE)
  message(FATAL_ERROR "The sanitizers are not available for the Windows build")
endif()

enable_language(RC)

# The build's processor architecture as the package names spell it, and as the application
# manifest does.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(HOSTLENS_WINDOWS_ARCH x86_64)
  set(HOSTLENS_MANIFEST_ARCH amd64)
else()
  set(HOSTLENS_WINDOWS_ARCH i686)
  set(HOSTLENS_MANIFEST_ARCH x86)
endif()
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)

# The time a release's files carry, so that two builds of one commit are the same bytes:
# SOURCE_DATE_EPOCH when it is set, else the last commit's time (read at every configuration).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(HOSTLENS_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE HOSTLENS_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/windows-packages.cmake)

# Test programs are listed when ctest runs them, under Wine, not at build time.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# GoogleTest has no package for this toolchain: it is built from Debian's sources with the rest.
set(HOSTLENS_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to cross-build")
function(hostlens_add_googletest)
  if(NOT EXISTS ${HOSTLENS_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${HOSTLENS_GOOGLETEST_SOURCE} "
                        "(Debian: googletest)")
  endif()
  set(INSTALL_GTEST OFF)
  set(BUILD_GMOCK ON)
  add_subdirectory(${HOSTLENS_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endfunction()

# Registry settings of the test programs (Wine's per-program Windows version, above all) are
# written as .reg fragments into this folder; scripts/wine-env.sh imports them with its own in
# one batch before the tests run.
set(HOSTLENS_WINE_REGISTRY_DIR ${PROJECT_BINARY_DIR}/wine-registry)

# hostlens_wine_registry(NAME LINES...): a fragment named NAME (generator expressions allowed).
function(hostlens_wine_registry name)
  list(JOIN ARGN "\n" lines)
  file(GENERATE OUTPUT ${HOSTLENS_WINE_REGISTRY_DIR}/${name}.reg CONTENT "${lines}\n\n")
endfunction()

# hostlens_wine_app_version(EXE_NAME VERSION): the Windows version Wine reports to the program of
# that file name (win95 ... win10).
function(hostlens_wine_app_version exe version)
  hostlens_wine_registry(version-${exe}
    "[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\${exe}]"
    "\"Version\"=\"${version}\"")
endfunction()
