# The committed web/mesh/mesh_layouts.js is what make_mesh_layouts writes
# today from chunk_kit/chunk_layouts.h, byte for byte: the page's mesh reader
# reads a payload as the fixtures, the seeds and the samples write it.
#   cmake -DMAKE_MESH_LAYOUTS=PROGRAM [-DEMULATOR=RUNNER] -DCOMMITTED=web/mesh/mesh_layouts.js -DWORK=FILE -P mesh_layouts.cmake
cmake_minimum_required(VERSION 3.20)

file(REMOVE "${WORK}")
execute_process(COMMAND ${EMULATOR} "${MAKE_MESH_LAYOUTS}" "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_mesh_layouts failed; the chunks it writes are in tests/make_mesh_layouts.cpp")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}" "${COMMITTED}" RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "web/mesh/mesh_layouts.js is not what tests/make_mesh_layouts.cpp writes (from "
                        "chunk_kit/chunk_layouts.h); regenerate it with tools/regenerate.sh, and review its diff")
endif()
