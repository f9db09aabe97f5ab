# s390x Linux: big-endian, and char is unsigned.
set(dumpers_processor s390x)
set(dumpers_triple s390x-linux-gnu)
set(dumpers_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
