# Read by cpack as it makes each package. A Debian package made without
# dpkg-shlibdeps would have no Depends line at all, and CPack's own message
# for a missing file utility does not say what to install: both stop here,
# before anything is made.
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(dpkg_shlibdeps dpkg-shlibdeps)
    find_program(file_utility file)
    if(NOT dpkg_shlibdeps OR NOT file_utility)
        message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps (package dpkg-dev), which gives it its "
                            "Depends, and file: tools/install_build_deps.sh package")
    endif()
endif()
