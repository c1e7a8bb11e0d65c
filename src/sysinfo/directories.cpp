/*
 * Passes each directory buffer reported by the system source through TextFromSystemBuffer with the
 * caller's platform text to get the result.
 */
#include "directories.h"

#include "system_source.h"
#include "system_text.h"

std::string WindowsDirectory(SystemSource &source, const PlatformText &platformText)
{
    return TextFromSystemBuffer(source.windowsDirectory(), platformText);
}

std::string SystemDirectory(SystemSource &source, const PlatformText &platformText)
{
    return TextFromSystemBuffer(source.systemDirectory(), platformText);
}
