# Read by cpack as it makes each package. Every package of the same commit is
# the same bytes: its files and archive members are stamped with
# SOURCE_DATE_EPOCH, the last commit's time unless it is set.
include(${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)
dumpers_source_date_epoch(${CMAKE_CURRENT_LIST_DIR}/..)

# A Debian package made without dpkg-shlibdeps would have no Depends line at
# all, and CPack's own message for a missing file utility does not say what to
# install: both stop here, before anything is made.
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(dpkg_shlibdeps dpkg-shlibdeps)
    find_program(file_utility file)
    if(NOT dpkg_shlibdeps OR NOT file_utility)
        message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps (package dpkg-dev), which gives it its "
                            "Depends, and file: tools/install_build_deps.sh package")
    endif()
endif()
