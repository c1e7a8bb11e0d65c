// Started by the Win32 launch tests: writes the window state its starter asked for and the
// arguments it was given (after the first, which names the report file) into that file, one per
// line. Started without arguments, as a tool is, it reports into its own path with ".report"
// added. The file appears whole, so a test that sees it can read it. The arguments are the ones
// the C run time split from the command line; the program's own name is left out because Wine
// puts quotes around it in the line the child receives, where Windows passes the line as given.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    std::string report;
    if (argc >= 2) {
        report = argv[1];
    } else {
        char self[MAX_PATH];
        const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
        report = std::string(self, n) + ".report";
    }
    const std::string partial = report + ".partial";
    FILE *out = std::fopen(partial.c_str(), "wb");
    if (!out)
        return 3;
    std::fprintf(out, "show %d %d\n", (startup.dwFlags & STARTF_USESHOWWINDOW) ? 1 : 0,
                 startup.wShowWindow);
    for (int i = 2; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return MoveFileExA(partial.c_str(), report.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
