# aarch64 Linux: char is unsigned.
set(dumpers_processor aarch64)
set(dumpers_triple aarch64-linux-gnu)
set(dumpers_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
