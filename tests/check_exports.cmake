# Fails unless LIBRARY defines exactly the expected functions as dynamic
# symbols: the names in EXPECTED, or else every function that HEADER
# declares with CHATMIND_C_API. With VERSION_PREFIX (and HEADER), each must
# carry as its default the symbol version of the interface that brought it,
# and nothing else may be defined but the versions.
if(HEADER)
  include(${CMAKE_CURRENT_LIST_DIR}/c_interface_functions.cmake)
  if(VERSION_PREFIX)
    chatmind_c_functions(${HEADER} EXPECTED VERSIONED ${VERSION_PREFIX})
  else()
    chatmind_c_functions(${HEADER} EXPECTED)
  endif()
endif()
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names "")
set(expected_names "${EXPECTED}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " .*" "" name "${line}")
  # The versions themselves are defined as absolute symbols.
  if(NOT VERSION_PREFIX OR NOT name MATCHES "^${VERSION_PREFIX}[0-9.]+$")
    list(APPEND names "${name}")
  endif()
endforeach()
list(SORT names)
list(SORT expected_names)
if(NOT names STREQUAL expected_names)
  message(FATAL_ERROR "exported symbols are [${names}], expected [${expected_names}]")
endif()
