# The committed fuzz seeds are what make_seeds writes today: it writes them
# into an empty folder, which must then hold exactly the files of fuzz/corpus,
# byte for byte. make_seeds itself refuses a decoded id without a seed.
#   cmake -DMAKE_SEEDS=PROGRAM [-DEMULATOR=RUNNER] -DCORPUS=fuzz/corpus -DWORK=FOLDER -P seed_corpus.cmake
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE "${WORK}")
foreach(kind object model chunk format)
    file(MAKE_DIRECTORY "${WORK}/${kind}")
endforeach()
execute_process(COMMAND ${EMULATOR} "${MAKE_SEEDS}" "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_seeds failed; its seeds are in fuzz/make_seeds.cpp")
endif()

set(regenerate "regenerate it with tools/regenerate.sh")
file(GLOB_RECURSE written RELATIVE "${WORK}" "${WORK}/*")
file(GLOB_RECURSE committed RELATIVE "${CORPUS}" "${CORPUS}/*")
foreach(name IN LISTS written)
    if(NOT "${name}" IN_LIST committed)
        message(FATAL_ERROR "fuzz/corpus lacks ${name}, which fuzz/make_seeds.cpp writes (from chunk_kit/chunk_layouts.h); ${regenerate}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/${name}" "${CORPUS}/${name}" RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "fuzz/corpus/${name} is not what fuzz/make_seeds.cpp writes (from chunk_kit/chunk_layouts.h); ${regenerate}")
    endif()
endforeach()
foreach(name IN LISTS committed)
    if(NOT "${name}" IN_LIST written)
        message(FATAL_ERROR "fuzz/corpus/${name} is not written by fuzz/make_seeds.cpp; ${regenerate}")
    endif()
endforeach()
