# i686 Linux: 32 bits, so size_t and pointers are 4 bytes.
set(dumpers_processor i686)
set(dumpers_triple i686-linux-gnu)
set(dumpers_qemu qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
