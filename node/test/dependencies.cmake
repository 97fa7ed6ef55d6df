cmake_minimum_required(VERSION 3.25)
# Installs the dependencies of the project in PROJECT_DIR with NPM, unless
# those that PACKAGE_JSON asks for are installed already, so that only the
# first run needs the npm registry. The package's own install step is told
# to do nothing: the build staged its library.
file(READ ${PACKAGE_JSON} package)
string(JSON runtime GET "${package}" dependencies)
string(JSON development GET "${package}" devDependencies)
set(wanted "${runtime}${development}")
# Written once the dependencies that PACKAGE_JSON asks for are installed.
set(stamp ${PROJECT_DIR}/node_modules/.chatmind-dependencies)
if(EXISTS ${stamp})
  file(READ ${stamp} installed)
  if(installed STREQUAL wanted)
    return()
  endif()
endif()
set(ENV{CHATMIND_NODE_DEPENDENCIES_ONLY} 1)
execute_process(COMMAND ${NPM} install --no-package-lock --no-audit --no-fund
                WORKING_DIRECTORY ${PROJECT_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm install of the Node.js package's dependencies failed")
endif()
execute_process(COMMAND ${NODE} -e "require('koffi')"
                WORKING_DIRECTORY ${PROJECT_DIR}/node_modules/chatmind RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "koffi does not load on this machine")
endif()
file(WRITE ${stamp} "${wanted}")
