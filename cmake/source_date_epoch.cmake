# The time every package and archive of a build is stamped with, so that the
# same commit gives the same bytes wherever and whenever it is built:
# SOURCE_DATE_EPOCH when it is set, or else the time of the last commit, which
# then is set in the environment for what this process runs next. Outside a
# git checkout, with no SOURCE_DATE_EPOCH, nothing is set.
function(dumpers_source_date_epoch source_dir)
    if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
        return()
    endif()
    execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND epoch MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    endif()
endfunction()
