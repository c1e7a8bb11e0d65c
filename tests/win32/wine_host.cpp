/*
 * Gives the Win32 tests their link to the Linux host under Wine, along with scratch folders and a
 * message loop. Host commands run in the host's shell and hand back their output through a file,
 * which is polled for until a deadline. Failures come back as an empty optional or false, so the
 * caller has to check them. A ScratchFolder owns its directory and removes it with all its
 * contents when destroyed.
 */
#include "wine_host.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace winehost
{

// Expects an absolute host path, since only the drive is put in front.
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
    // A double quote would end the quoted argument of sh -c early.
    if (shellCommand.find('"') != std::string::npos)
        return std::nullopt;
    // With the process id, this gives each call in this program its own output file.
    static std::atomic<unsigned> serial{0};
    const std::string out = "/tmp/hostlens-wine-host-" + std::to_string(GetCurrentProcessId()) +
                            "-" + std::to_string(serial++);
    // The output is written under a .part name and then renamed, so the final name appears only
    // once the text is complete. The mv follows a semicolon and runs even if the command fails.
    std::string line = "Z:\\bin\\sh -c \"(" + shellCommand + ") >" + out +
                       ".part 2>/dev/null; mv " + out + ".part " + out + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return std::nullopt;
    // The handles are not needed: the renamed file, not the end of the process, signals
    // completion.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    const std::string done = windowsPath(out);
    const std::optional<std::string> text = waitForFile(done, {}, deadline);
    if (text)
        DeleteFileA(done.c_str());
    return text;
}

// The result has no trailing backslash; callers add it.
std::string programDirectory()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string full(path, n);
    return full.substr(0, full.find_last_of('\\'));
}

// A file that cannot be opened gives nothing, while an empty file gives an empty text.
std::optional<std::string> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Rereads the whole file every 10 ms and returns all of it once it contains the wanted text. A
// file still being written may be returned in part, so wait for text that comes last.
std::optional<std::string> waitForFile(const std::string &path, const std::string &wanted,
                                       std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        std::optional<std::string> text = readFile(path);
        if (text && text->find(wanted) != std::string::npos)
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

namespace
{

void removeAll(const std::string &dir)
{
    WIN32_FIND_DATAA entry;
    const HANDLE found = FindFirstFileA((dir + "\\*").c_str(), &entry);
    if (found != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            // Following these two entries would recurse without end. The continue still goes
            // through FindNextFileA in the loop condition.
            if (name == "." || name == "..")
                continue;
            const std::string path = dir + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeAll(path);
            } else {
                // DeleteFileA refuses read-only files, and ScratchFolder::file can create them.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(found, &entry));
        FindClose(found);
    }
    // Comes last, because only an empty directory can be removed.
    RemoveDirectoryA(dir.c_str());
}

} // namespace

ScratchFolder::ScratchFolder(const std::string &prefix)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    m_dir = std::string(temp) + prefix + " " + std::to_string(GetCurrentProcessId());
    // An existing directory counts as made, so two folders with the same prefix in one program
    // share it.
    m_made = CreateDirectoryA(m_dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

ScratchFolder::~ScratchFolder()
{
    removeAll(m_dir);
}

std::string ScratchFolder::path(const std::string &name) const
{
    return m_dir + "\\" + name;
}

std::string ScratchFolder::folder(const std::string &name) const
{
    const std::string made = path(name);
    CreateDirectoryA(made.c_str(), nullptr);
    return made;
}

std::string ScratchFolder::file(const std::string &name, DWORD attributes) const
{
    const std::string made = path(name);
    // The temporary stream closes at the end of this statement, before the attributes are set; a
    // read-only file could not be opened for writing.
    std::ofstream(made) << "x";
    SetFileAttributesA(made.c_str(), attributes);
    return made;
}

} // namespace winehost

namespace winehost
{

// Handles the waiting messages first and then tests the condition, so done is asked at least once,
// even with a limit of zero.
bool pumpMessagesUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        // Wakes on new input or after 10 ms, so a condition that changes without a message is
        // still noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

} // namespace winehost
