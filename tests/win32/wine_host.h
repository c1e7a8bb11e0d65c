#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// What a Win32 test under Wine may ask of the Linux host it runs on. On Windows none of this
// exists; under Wine it lets a test check a Win32 call against the host's own tools (xrandr
// for the display) on the same machine. Beside it, the small file and folder helpers the Win32
// tests share.
namespace winehost
{

// The path Wine gives a host path: the host's root is drive Z:.
std::string windowsPath(const std::string &hostPath);

// Runs a host shell command and gives what it wrote to its standard output; nothing when it has
// not finished within the deadline. Wine starts host programs, but gives no handle to wait on
// nor a pipe to read, so the command writes into a file of its own, which is read once it is
// complete. The command must hold no double quote.
std::optional<std::string>
commandOutput(const std::string &shellCommand,
              std::chrono::milliseconds deadline = std::chrono::seconds(60));

// The folder of the running program, without a backslash at its end.
std::string programDirectory();

// Everything in a file; nothing when it cannot be opened.
std::optional<std::string> readFile(const std::string &path);

// Waits, with a deadline generous enough for a busy machine, for a file to open and hold
// `wanted` (any text, when it is empty), and gives what it holds then; nothing when the
// deadline passes first.
std::optional<std::string>
waitForFile(const std::string &path, const std::string &wanted = {},
            std::chrono::milliseconds deadline = std::chrono::seconds(30));

// Dispatches this thread's messages, as the program's message loop does, until `done` holds or
// `limit` has passed; whether it holds.
bool pumpMessagesUntil(const std::function<bool()> &done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10));

// A scratch folder of the test's own under the temporary folder, "PREFIX PID" (so with a blank
// in its name), removed with all it holds, whatever its files' attributes, when the test is done.
class ScratchFolder
{
public:
    explicit ScratchFolder(const std::string &prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // False when the folder could not be made.
    bool made() const { return m_made; }
    const std::string &dir() const { return m_dir; }
    // A name inside the folder; nothing is made.
    std::string path(const std::string &name) const;
    // A folder inside it, made.
    std::string folder(const std::string &name) const;
    // A file inside it holding "x", with the attributes given.
    std::string file(const std::string &name, DWORD attributes = FILE_ATTRIBUTE_NORMAL) const;

private:
    std::string m_dir;
    bool m_made = false;
};

} // namespace winehost
