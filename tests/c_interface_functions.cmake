# chatmind_c_functions(HEADER OUTPUT [VERSIONED PREFIX]): sets OUTPUT to the
# sorted names of the functions that HEADER declares with CHATMIND_C_API,
# for the checks of what the libraries export. With VERSIONED, each name
# has "@@PREFIX" and the version of the interface that brought it appended:
# 1.0, or the one that "(Since X.Y.)" in the comment before it names.
function(chatmind_c_functions header output)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "VERSIONED" "")
  file(READ ${header} text)
  # Each piece holds one declaration's name, after the text before it; the
  # header's own semicolons would split a CMake list.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "CHATMIND_C_API" ";" pieces "${text}")
  list(POP_FRONT pieces comment)
  set(names "")
  foreach(piece IN LISTS pieces)
    # The name follows its type after a space, a star or a line break.
    if(piece MATCHES "^[^(]*[ *\n](chatmind_[a-z_0-9]+)\\(")
      set(name "${CMAKE_MATCH_1}")
      if(arg_VERSIONED)
        set(version "1.0")
        if(comment MATCHES "\\(Since ([0-9]+\\.[0-9]+)\\.\\)[^/]*\\*/[ \n]*$")
          set(version "${CMAKE_MATCH_1}")
        endif()
        string(APPEND name "@@${arg_VERSIONED}${version}")
      endif()
      list(APPEND names "${name}")
    endif()
    set(comment "${piece}")
  endforeach()
  list(SORT names)
  set(${output} "${names}" PARENT_SCOPE)
endfunction()
