// Started by the Win32 snapshot tests, as copies whose file names give each its own Windows
// version (Wine's per-program setting): writes what the snapshot shows, one text per line.
//   version        the name text, the version text, and the raw major.minor.build
//   computer-name  the computer name
#include "platform_text_win32.h"
#include "system_info.h"
#include "system_source_win32.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    Win32SystemSource source;
    const Win32PlatformText text;
    if (argc == 2 && std::strcmp(argv[1], "version") == 0) {
        const SystemInfo info(source, text);
        const std::optional<OsVersion> raw = source.osVersion();
        std::printf("%s\n%s\n", info.WinName().c_str(), info.WinVersion().c_str());
        if (raw)
            std::printf("%u.%u.%u\n", unsigned(raw->major), unsigned(raw->minor),
                        unsigned(raw->build));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "computer-name") == 0) {
        std::printf("%s\n", SystemInfo(source, text).GetWinComputerName().c_str());
        return 0;
    }
    return 2;
}
