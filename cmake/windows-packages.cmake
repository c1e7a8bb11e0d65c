# The Windows build's packages (scripts/windows-package.sh): a zip, a setup program (NSIS) and a
# Windows Installer package (wixl), made with the program whenever the packaging tools are
# installed, and signed when the release maker names a certificate.

find_program(HOSTLENS_MAKENSIS makensis)
find_program(HOSTLENS_WIXL wixl)
find_program(HOSTLENS_MSIBUILD msibuild)
find_program(HOSTLENS_FAKETIME faketime)
find_program(HOSTLENS_ZIP zip)
set(HOSTLENS_WINDOWS_PACKAGING ON)
foreach(tool MAKENSIS WIXL MSIBUILD FAKETIME ZIP)
  if(NOT HOSTLENS_${tool})
    set(HOSTLENS_WINDOWS_PACKAGING OFF)
  endif()
endforeach()
if(NOT HOSTLENS_WINDOWS_PACKAGING)
  message(STATUS "No Windows packages: makensis, wixl, msibuild, faketime or zip is missing "
                 "(Debian: nsis, wixl, msitools, faketime, zip)")
endif()

set(HOSTLENS_PACKAGE_DIR ${PROJECT_BINARY_DIR} CACHE PATH "Where the Windows packages go")

# Signing: the certificate, the key, a token's module, a file with the passphrase or PIN, and a
# time-stamping service (scripts/sign-windows.sh). Each is a path, a token's URI or an address,
# never a secret itself; left empty, the build's environment may give it instead.
set(HOSTLENS_SIGN_CERT "" CACHE STRING "Code-signing certificate (file, or PKCS#11 URI)")
set(HOSTLENS_SIGN_KEY "" CACHE STRING "Its private key (file, or PKCS#11 URI)")
set(HOSTLENS_SIGN_PKCS11_MODULE "" CACHE FILEPATH "PKCS#11 module of the token holding the key")
set(HOSTLENS_SIGN_PASS_FILE "" CACHE FILEPATH "File holding the key's passphrase or token's PIN")
set(HOSTLENS_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping service")

# hostlens_windows_packages(TARGET VERSION DIR [ALL]): the three packages of hostlens.exe as
# version VERSION, in DIR.
function(hostlens_windows_packages target version dir)
  if(NOT HOSTLENS_WINDOWS_PACKAGING)
    return()
  endif()
  set(base ${dir}/hostlens-${version}-${HOSTLENS_WINDOWS_ARCH})
  set(environment SOURCE_DATE_EPOCH=${HOSTLENS_SOURCE_DATE_EPOCH})
  foreach(setting CERT KEY PKCS11_MODULE PASS_FILE TIMESTAMP_URL)
    if(HOSTLENS_SIGN_${setting})
      list(APPEND environment HOSTLENS_SIGN_${setting}=${HOSTLENS_SIGN_${setting}})
    endif()
  endforeach()
  set(windows ${PROJECT_SOURCE_DIR}/src/app/windows)
  add_custom_command(OUTPUT ${base}.zip ${base}-setup.exe ${base}.msi
    COMMAND ${CMAKE_COMMAND} -E env ${environment}
            ${PROJECT_SOURCE_DIR}/scripts/windows-package.sh --exe $<TARGET_FILE:hostlens>
            --icon ${PROJECT_BINARY_DIR}/src/app/hostlens.ico --arch ${HOSTLENS_WINDOWS_ARCH}
            --version ${version} --out ${dir}
    DEPENDS hostlens ${PROJECT_SOURCE_DIR}/scripts/windows-package.sh
            ${PROJECT_SOURCE_DIR}/scripts/sign-windows.sh ${PROJECT_SOURCE_DIR}/cmake/name-uuid.cmake
            ${windows}/hostlens.nsi ${windows}/hostlens.wxs ${windows}/README.txt
            ${PROJECT_SOURCE_DIR}/LICENSE
    COMMENT "Packing hostlens.exe ${version} for ${HOSTLENS_WINDOWS_ARCH}: zip, setup program, MSI"
    VERBATIM)
  if("${ARGN}" STREQUAL ALL)
    add_custom_target(${target} ALL DEPENDS ${base}.zip ${base}-setup.exe ${base}.msi)
  else()
    add_custom_target(${target} DEPENDS ${base}.zip ${base}-setup.exe ${base}.msi)
  endif()
endfunction()
