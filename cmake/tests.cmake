# hostlens_add_gtest(NAME SOURCES... LIBS... [INCLUDES...] [DEFINES...] [DEPENDS...] [DISCOVER...]):
# a GoogleTest program from its sources, linked to LIBS (the test main among them), with INCLUDES
# and DEFINES as its include folders and compile definitions, built after the DEPENDS targets,
# and its tests listed for ctest with the DISCOVER options of gtest_discover_tests (PROPERTIES,
# NO_PRETTY_VALUES, DISCOVERY_MODE...).
# Listing a program's tests may take a while on a busy machine or under Wine: a minute is allowed.
function(hostlens_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS;INCLUDES;DEFINES;DEPENDS;DISCOVER")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  if(arg_INCLUDES)
    target_include_directories(${name} PRIVATE ${arg_INCLUDES})
  endif()
  if(arg_DEFINES)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINES})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${arg_DISCOVER})
endfunction()
