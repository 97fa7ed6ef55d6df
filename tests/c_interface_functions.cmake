# chatmind_c_functions(HEADER OUTPUT): sets OUTPUT to the sorted names of the
# functions that HEADER declares with CHATMIND_C_API, for the checks of what
# the libraries export.
function(chatmind_c_functions header output)
  file(READ ${header} text)
  string(REGEX MATCHALL "CHATMIND_C_API[^(;]*[ *](chatmind_[a-z_0-9]+)\\(" declarations "${text}")
  set(names "")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE ".*[ *]([a-z_0-9]+)\\($" "\\1" name "${declaration}")
    list(APPEND names "${name}")
  endforeach()
  list(SORT names)
  set(${output} "${names}" PARENT_SCOPE)
endfunction()
