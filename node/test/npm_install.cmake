cmake_minimum_required(VERSION 3.25)
# npm install of the package at PACKAGE, a folder of a checkout, into a
# fresh project in WORK_DIR, as the README says; the package's install step
# builds the library with CMake in WORK_DIR/cmake, which later runs reuse.
# Then EXAMPLE must answer from that project.
set(project ${WORK_DIR}/project)
file(REMOVE_RECURSE ${project})
# A project of its own, so that npm does not take one around it for it.
file(WRITE ${project}/package.json "{\"private\": true}\n")
set(ENV{CHATMIND_BUILD_DIR} ${WORK_DIR}/cmake)
execute_process(COMMAND ${NPM} install --no-audit --no-fund ${PACKAGE}
                WORKING_DIRECTORY ${project} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm install ${PACKAGE} failed")
endif()
file(COPY ${EXAMPLE} DESTINATION ${project})
get_filename_component(example ${EXAMPLE} NAME)
execute_process(COMMAND ${NODE} ${example} WORKING_DIRECTORY ${project}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT output STREQUAL "Привет! Рад тебя видеть. Как у тебя дела?\n")
  message(FATAL_ERROR "the example answered \"${output}\" (${status}): ${errors}")
endif()
