# Writes the AppStream metadata from hostlens.metainfo.xml.in. Its web addresses are settings:
# a home page, and the address at which the repository's files are published, under which the
# screenshots in docs/ are found; with neither set, it names no address at all (an address in the
# metadata must be one that answers).
#
#   include(metainfo.cmake), then hostlens_write_metainfo(OUT ID HOMEPAGE FILES_URL DOCS_DIR), or
#   cmake -DOUT=... -DID=... -DHOMEPAGE=... -DFILES_URL=... -DDOCS_DIR=... -P metainfo.cmake
set(HOSTLENS_METAINFO_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/hostlens.metainfo.xml.in)

function(hostlens_write_metainfo out id homepage files_url docs_dir)
  set(addresses "")
  if(homepage)
    string(APPEND addresses "  <url type=\"homepage\">${homepage}</url>\n")
  endif()
  if(files_url)
    string(APPEND addresses "  <screenshots>\n")
    set(type " type=\"default\"")
    foreach(shot "main-window.png|The main window" "about.png|The About box")
      string(REPLACE "|" ";" shot "${shot}")
      list(GET shot 0 file)
      list(GET shot 1 caption)
      if(NOT EXISTS ${docs_dir}/${file})
        message(FATAL_ERROR "the metadata's screenshot docs/${file} is not in the repository")
      endif()
      string(APPEND addresses "    <screenshot${type}>\n"
        "      <caption>${caption}</caption>\n"
        "      <image type=\"source\">${files_url}/docs/${file}</image>\n"
        "    </screenshot>\n")
      set(type "")
    endforeach()
    string(APPEND addresses "  </screenshots>\n")
  endif()
  set(HOSTLENS_APP_ID ${id})
  set(HOSTLENS_METAINFO_ADDRESSES "${addresses}")
  configure_file(${HOSTLENS_METAINFO_TEMPLATE} ${out} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  hostlens_write_metainfo("${OUT}" "${ID}" "${HOMEPAGE}" "${FILES_URL}" "${DOCS_DIR}")
endif()
