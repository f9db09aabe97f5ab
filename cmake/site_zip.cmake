# Makes the site's zip (cmake -P): the files NAMES of SITE_DIR in a folder
# named as ZIP is, every one stamped with SOURCE_DATE_EPOCH, in a fixed order.
# NAMES is separated by commas; a name may hold a folder.
include(${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)
dumpers_source_date_epoch("${SOURCE_DIR}")
get_filename_component(folder "${ZIP}" NAME_WLE)
get_filename_component(stage "${ZIP}" DIRECTORY)
set(stage "${stage}/site-zip")
file(REMOVE_RECURSE "${stage}")
string(REPLACE "," ";" names "${NAMES}")
set(members)
foreach(name ${names})
    # A room's file in its room's folder, as the site has it.
    get_filename_component(room "${name}" DIRECTORY)
    file(COPY "${SITE_DIR}/${name}" DESTINATION "${stage}/${folder}/${room}"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND members "${folder}/${name}")
endforeach()
set(mtime)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP stamp "%Y-%m-%d %H:%M:%S" UTC) # SOURCE_DATE_EPOCH's time
    set(mtime "--mtime=${stamp} UTC")
endif()
file(REMOVE "${ZIP}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip ${mtime} -- ${members}
    WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not make ${ZIP}")
endif()
# The members' access and change times, which the writer takes from the
# staged copies, made their modification time.
execute_process(COMMAND perl ${CMAKE_CURRENT_LIST_DIR}/zip_times.pl "${ZIP}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not set the member times of ${ZIP} (perl, from Debian's perl-base, does it)")
endif()
file(REMOVE_RECURSE "${stage}")
