# Builds chatmind.dll for 32-bit x86 and for x86-64 with MinGW-w64, in
# subdirectories of this build, and checks both: the export tables and the
# imports, the 32-bit calling convention in the code, and each library in the
# Windows host of its architecture under Wine, the 32-bit one under the 32-bit
# Wine loader; and the journal of each, in its own tests and in a host that
# is killed while it talks.
find_program(CHATMIND_MINGW_I686 i686-w64-mingw32-g++)
find_program(CHATMIND_MINGW_X86_64 x86_64-w64-mingw32-g++)
find_program(CHATMIND_OBJDUMP_I686 i686-w64-mingw32-objdump)
find_program(CHATMIND_OBJDUMP_X86_64 x86_64-w64-mingw32-objdump)
# Debian keeps the wine64 loader out of PATH; newer Wine has one loader, wine.
find_program(CHATMIND_WINE_X86_64 NAMES wine64 wine PATHS /usr/lib/wine)
# Debian's 32-bit loader (package wine32:i386) is out of PATH too; the wine in
# PATH is a script that falls back to the 64-bit loader when it is missing.
find_program(CHATMIND_WINE_I686 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(CHATMIND_WINESERVER wineserver)
# GoogleTest's sources, which the Windows builds build the journal's tests
# with (Debian's googletest, which libgtest-dev brings).
find_path(CHATMIND_GOOGLETEST_SOURCE CMakeLists.txt PATHS /usr/src/googletest NO_DEFAULT_PATH
          DOC "GoogleTest's sources, for the journal's tests in the Windows builds")
set(windows_tools CHATMIND_MINGW_I686 CHATMIND_MINGW_X86_64 CHATMIND_OBJDUMP_I686
    CHATMIND_OBJDUMP_X86_64 CHATMIND_WINE_I686 CHATMIND_WINE_X86_64 CHATMIND_WINESERVER
    CHATMIND_GOOGLETEST_SOURCE)
set(windows_tools_found ON)
foreach(tool IN LISTS windows_tools)
  if(NOT ${tool})
    set(windows_tools_found OFF)
  endif()
endforeach()
option(CHATMIND_WINDOWS_CHECKS
  "Build chatmind.dll with MinGW-w64 and check it, under Wine too, in the tests"
  ${windows_tools_found})
if(NOT CHATMIND_WINDOWS_CHECKS)
  return()
endif()
if(NOT windows_tools_found)
  message(FATAL_ERROR "CHATMIND_WINDOWS_CHECKS needs MinGW-w64 for i686 and x86-64, Wine "
                      "with its 32-bit and 64-bit loaders, and GoogleTest's sources; "
                      "scripts/dependencies.sh installs them")
endif()

foreach(arch i686 x86_64)
  string(TOUPPER ${arch} tool_suffix)
  set(windows_build ${CMAKE_BINARY_DIR}/windows-${arch})
  add_test(NAME windows_build_${arch}
    COMMAND ${CMAKE_CTEST_COMMAND}
            --build-and-test ${PROJECT_SOURCE_DIR} ${windows_build}
            --build-generator ${CMAKE_GENERATOR} --build-noclean
            --build-options
              -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/mingw-${arch}.cmake
              -DCMAKE_BUILD_TYPE=Release -DCHATMIND_WERROR=${CHATMIND_WERROR}
              -DCHATMIND_GOOGLETEST_SOURCE=${CHATMIND_GOOGLETEST_SOURCE})
  set_tests_properties(windows_build_${arch} PROPERTIES
    FIXTURES_SETUP windows_${arch} TIMEOUT 1200)

  if(arch STREQUAL i686)
    set(stdcall ON)
    set(wine_arch win32)
  else()
    set(stdcall OFF)
    set(wine_arch win64)
  endif()
  add_test(NAME windows_library_${arch}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CHATMIND_OBJDUMP_${tool_suffix}}
            -DLIBRARY=${windows_build}/chatmind.dll -DSTDCALL=${stdcall}
            -P ${CMAKE_CURRENT_LIST_DIR}/check_dll.cmake)
  set_tests_properties(windows_library_${arch} PROPERTIES FIXTURES_REQUIRED windows_${arch})

  add_test(NAME windows_c_interface_library_${arch}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CHATMIND_OBJDUMP_${tool_suffix}}
            -DLIBRARY=${windows_build}/chatmind_c.dll
            -DHEADER=${PROJECT_SOURCE_DIR}/include/chatmind/chatmind_c.h
            -P ${CMAKE_CURRENT_LIST_DIR}/check_dll.cmake)
  set_tests_properties(windows_c_interface_library_${arch} PROPERTIES
    FIXTURES_REQUIRED windows_${arch})

  add_test(NAME windows_host_${arch}
    COMMAND ${CMAKE_COMMAND} -DWINE=${CHATMIND_WINE_${tool_suffix}} -DWINEARCH=${wine_arch}
            -DWINESERVER=${CHATMIND_WINESERVER} -DLIBRARY=${windows_build}/chatmind.dll
            -DHOST=${windows_build}/tests/windows/chatmind_windows_host.exe
            -P ${CMAKE_CURRENT_LIST_DIR}/run_windows_host.cmake)
  set_tests_properties(windows_host_${arch} PROPERTIES
    FIXTURES_REQUIRED windows_${arch} TIMEOUT 600)

  add_test(NAME windows_c_interface_host_${arch}
    COMMAND ${CMAKE_COMMAND} -DWINE=${CHATMIND_WINE_${tool_suffix}} -DWINEARCH=${wine_arch}
            -DWINESERVER=${CHATMIND_WINESERVER} -DLIBRARY=${windows_build}/chatmind_c.dll
            -DHOST=${windows_build}/tests/windows/chatmind_c_windows_host.exe
            -P ${CMAKE_CURRENT_LIST_DIR}/run_windows_host.cmake)
  set_tests_properties(windows_c_interface_host_${arch} PROPERTIES
    FIXTURES_REQUIRED windows_${arch} TIMEOUT 600)

  # Mind::Open on Windows: the journal's own tests, and a host killed while
  # it talks and while it saves (CHATMIND_KILL_ROUNDS runs more).
  add_test(NAME windows_journal_${arch}
    COMMAND ${CMAKE_COMMAND} -DWINE=${CHATMIND_WINE_${tool_suffix}} -DWINEARCH=${wine_arch}
            -DWINESERVER=${CHATMIND_WINESERVER}
            -DHOST=${windows_build}/tests/windows/chatmind_journal_windows_tests.exe
            -P ${CMAKE_CURRENT_LIST_DIR}/run_windows_host.cmake)
  add_test(NAME windows_journal_kill_${arch}
    COMMAND ${CMAKE_COMMAND} -DWINE=${CHATMIND_WINE_${tool_suffix}} -DWINEARCH=${wine_arch}
            -DWINESERVER=${CHATMIND_WINESERVER} -DLIBRARY=${windows_build}/chatmind_c.dll
            -DHOST=${windows_build}/tests/windows/chatmind_journal_kill_host.exe
            -P ${CMAKE_CURRENT_LIST_DIR}/run_windows_host.cmake)
  set_tests_properties(windows_journal_${arch} windows_journal_kill_${arch} PROPERTIES
    FIXTURES_REQUIRED windows_${arch} TIMEOUT 600)
endforeach()
