include_guard(GLOBAL)

# The environment in which an interpreter that was built without sanitizers
# can load a library of this build: a sanitized library needs its
# sanitizer's runtime loaded before anything else, and the C++ library
# before the first exception; the interpreter's own objects are not leaks.
# Empty without sanitizers.
function(chatmind_sanitizer_preload out)
  set(environment "")
  set(runtime_of_address asan)
  set(runtime_of_thread tsan)
  foreach(sanitizer IN ITEMS address thread)
    if(CHATMIND_SANITIZERS MATCHES ${sanitizer})
      execute_process(
        COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${runtime_of_${sanitizer}}.so
        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
                      OUTPUT_VARIABLE cxx_library OUTPUT_STRIP_TRAILING_WHITESPACE)
      list(APPEND environment "LD_PRELOAD=${runtime_path} ${cxx_library}"
                              ASAN_OPTIONS=detect_leaks=0)
    endif()
  endforeach()
  set(${out} "${environment}" PARENT_SCOPE)
endfunction()
