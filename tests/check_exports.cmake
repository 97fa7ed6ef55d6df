# Fails unless LIBRARY defines exactly the expected functions as dynamic
# symbols: the names in EXPECTED, or else every function that HEADER
# declares with CHATMIND_C_API. With VERSION, each must carry that symbol
# version as its default, and nothing else may be defined but the version.
if(HEADER)
  include(${CMAKE_CURRENT_LIST_DIR}/c_interface_functions.cmake)
  chatmind_c_functions(${HEADER} EXPECTED)
endif()
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names "")
set(expected_names "")
foreach(name IN LISTS EXPECTED)
  if(VERSION)
    string(APPEND name "@@${VERSION}")
  endif()
  list(APPEND expected_names "${name}")
endforeach()
foreach(line IN LISTS lines)
  string(REGEX REPLACE " .*" "" name "${line}")
  # The version itself is defined as an absolute symbol.
  if(NOT name STREQUAL VERSION)
    list(APPEND names "${name}")
  endif()
endforeach()
list(SORT names)
list(SORT expected_names)
if(NOT names STREQUAL expected_names)
  message(FATAL_ERROR "exported symbols are [${names}], expected [${expected_names}]")
endif()
