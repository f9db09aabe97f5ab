# Cross-builds the programs, and their tests, for another Linux host with
# Debian's cross compiler for `dumpers_triple`, and runs them there through
# qemu-user as `dumpers_qemu`: linked statically, so that no library of the
# other host is needed. Included by the toolchain file of each host.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${dumpers_processor})

set(CMAKE_C_COMPILER ${dumpers_triple}-gcc)
set(CMAKE_CXX_COMPILER ${dumpers_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${dumpers_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${dumpers_qemu})
