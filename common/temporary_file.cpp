/*
 * Makes a temporary file in two steps: the public function picks a folder, and the platform's own
 * open_in creates the file there and wraps it in a stdio stream. Ownership passes from system
 * handle to descriptor to FILE* to FileHandle, and a step that fails closes what it was given.
 * Failure comes back as a null stream.
 */
#include "temporary_file.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

// Deleted by the system when its handle closes, the program's end included
// however it ends; kept from the disk while it fits in the cache.
FILE* open_in(const wchar_t* folder)
{
    const size_t length = std::wcslen(folder);
    // The name adds at most 52 characters to the folder, within the 64 spare.
    wchar_t name[MAX_PATH + 64];
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const int written = _snwprintf(name, sizeof name / sizeof name[0], L"%lschunk-dumpers-%lu-%llu-%u.tmp", folder,
                                       GetCurrentProcessId(), GetTickCount64(), attempt);
        if (written < 0 || static_cast<size_t>(written) <= length)
            return nullptr;
        HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            // Only a taken name is worth another attempt, which changes the number at its end.
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return nullptr;
        }
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
        if (descriptor < 0) {
            CloseHandle(handle);
            return nullptr;
        }
        // The descriptor now owns the handle, so closing it closes both.
        FILE* file = _fdopen(descriptor, "w+b");
        if (!file)
            _close(descriptor);
        return file;
    }
    return nullptr;
}

#else

// Unnamed from the start where the system can (O_TMPFILE, Linux); elsewhere
// named for the moment between its making and its unlinking.
FILE* open_in(const char* folder)
{
    int descriptor = -1;
#ifdef O_TMPFILE
    descriptor = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    // Also reached when the folder's file system refuses O_TMPFILE.
    if (descriptor < 0) {
        static const char name[] = "/chunk-dumpers-XXXXXX";
        const size_t length = std::strlen(folder);
        char path[4096];
        // The suffix takes 22 bytes with its terminator, so a folder may have up to 4074.
        if (length + sizeof name > sizeof path)
            return nullptr;
        std::memcpy(path, folder, length);
        std::memcpy(path + length, name, sizeof name);
        descriptor = mkstemp(path);
        if (descriptor < 0)
            return nullptr;
        unlink(path);
    }
    FILE* file = fdopen(descriptor, "w+b");
    if (!file)
        close(descriptor);
    return file;
}

#endif

} // namespace

FileHandle open_temporary_file()
{
#ifdef _WIN32
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // Zero means failure; a larger value is the size needed, with the buffer unfilled.
    if (length == 0 || length > MAX_PATH)
        return FileHandle();
    return FileHandle(open_in(folder));
#else
    const char* folder = std::getenv("TMPDIR");
    return FileHandle(open_in(folder && *folder ? folder : "/tmp"));
#endif
}
