# Builds the programs as WebAssembly with Debian's emscripten, for the page in
# build/web/ and its node runner.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Emscripten's link step runs its own JavaScript tools, whose modules Debian
# keeps in /usr/share/nodejs: a node that is not Debian's own looks there only
# when told to.
set(dumpers_node_path /usr/share/nodejs)
if(DEFINED ENV{NODE_PATH} AND NOT "$ENV{NODE_PATH}" STREQUAL "")
    string(APPEND dumpers_node_path ":$ENV{NODE_PATH}")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${dumpers_node_path})
