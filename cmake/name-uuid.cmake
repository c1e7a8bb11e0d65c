# Prints the name-based (SHA-1) UUID of NAME in the namespace NAMESPACE, in capitals: the same
# name always gives the same code, and any other name another one.
#   cmake -DNAMESPACE=UUID -DNAME=TEXT -P cmake/name-uuid.cmake
string(UUID uuid NAMESPACE "${NAMESPACE}" NAME "${NAME}" TYPE SHA1 UPPER)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${uuid})
