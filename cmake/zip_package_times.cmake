# Run by cpack after it makes the Windows zip (CPACK_POST_BUILD_SCRIPTS):
# the members' access and change times made their modification time, which
# SOURCE_DATE_EPOCH stamps, so that every build of a commit is the same bytes.
find_program(perl_program perl)
if(NOT perl_program)
    message(FATAL_ERROR "The zip's member times need perl (Debian's perl-base)")
endif()
foreach(package ${CPACK_PACKAGE_FILES})
    execute_process(COMMAND ${perl_program} ${CMAKE_CURRENT_LIST_DIR}/zip_times.pl ${package} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "could not set the member times of ${package}")
    endif()
endforeach()
