/*
 * Decides from a single attribute query, without opening the file.
 */
#include "file_probe_win32.h"

#include "text_win32.h"

#include <windows.h>

bool Win32FileProbe::isOrdinaryFile(const std::string &path)
{
    // A zero character would end the c_str() below early and test a shorter name.
    if (path.empty() || path.find_first_of("*?") != std::string::npos ||
        path.find('\0') != std::string::npos)
        return false;
    // A missing file and a failed query both count as no file.
    const DWORD attributes = GetFileAttributesA(win32text::codePageFromUtf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    constexpr DWORD notOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (attributes & notOrdinary) == 0;
}
