#include "wine_host.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace winehost
{

std::string windowsPath(const std::string &hostPath)
{
    std::string path = "Z:" + hostPath;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::optional<std::string> commandOutput(const std::string &shellCommand,
                                         std::chrono::milliseconds deadline)
{
    if (shellCommand.find('"') != std::string::npos)
        return std::nullopt;
    static std::atomic<unsigned> serial{0};
    const std::string out = "/tmp/hostlens-wine-host-" + std::to_string(GetCurrentProcessId()) +
                            "-" + std::to_string(serial++);
    std::string line = "Z:\\bin\\sh -c \"(" + shellCommand + ") >" + out +
                       ".part 2>/dev/null; mv " + out + ".part " + out + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return std::nullopt;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    const std::string done = windowsPath(out);
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(done, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            in.close();
            DeleteFileA(done.c_str());
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

} // namespace winehost
