/*
 * Starts a command line through CreateProcessA and falls back to opening a link when the system
 * finds no such program. Launch refuses blank lines and lines with a NUL, then tries the process.
 * Only a not-found error leads it to startLineAddress, whose result goes to openLink. Both routes
 * take their show state from showCommandOf and put system errors into words with systemMessage.
 * Text is converted to the ANSI code page just before a system call, so messages quote the
 * caller's own text.
 */
#include "command_launch_win32.h"

#include "text_win32.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace
{

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Only the two states the program asks for; anything else opens a normal window.
WORD showCommandOf(WindowStyle windowStyle)
{
    return windowStyle == WindowStyle::MinimizedFocus ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
}

// Trailing line ends, blanks and periods are stripped so that exactly one period can be added:
// "Access is denied.\r\n" ends as "Access is denied.", and a code 5 without text gives "error 5."
std::string systemMessage(DWORD code)
{
    char *text = nullptr;
    // No insert values are passed, so inserts must be ignored. The system allocates the buffer,
    // which LocalFree releases once the text is copied.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = n > 0 && text ? std::string(text, n) : std::string();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    if (message.empty())
        message = "error " + std::to_string(code);
    return win32text::utf8FromCodePage(message) + ".";
}

} // namespace

// An empty result differs from no result: "Start" alone gives an empty address, which openLink
// reports. For "Start  abc ", the word ends at 5, the address begins at 7 and the end moves from
// 11 to 10, giving "abc".
std::optional<std::string> startLineAddress(const std::string &commandLine)
{
    std::size_t from = 0;
    const std::size_t n = commandLine.size();
    while (from < n && isBlank(commandLine[from]))
        ++from;
    std::size_t rest = 0;
    if (from < n && commandLine[from] == '"') {
        const std::size_t close = commandLine.find('"', from + 1);
        if (close == std::string::npos ||
            !IsLinkOpenerName(std::string_view(commandLine).substr(from + 1, close - from - 1)))
            return std::nullopt;
        rest = close + 1;
    } else {
        std::size_t end = from;
        while (end < n && !isBlank(commandLine[end]))
            ++end;
        if (!IsLinkOpenerName(std::string_view(commandLine).substr(from, end - from)))
            return std::nullopt;
        rest = end;
    }
    std::size_t to = n;
    while (rest < to && isBlank(commandLine[rest]))
        ++rest;
    while (to > rest && isBlank(commandLine[to - 1]))
        --to;
    return commandLine.substr(rest, to - rest);
}

LaunchResult openLink(const std::string &address, WindowStyle windowStyle)
{
    if (address.empty())
        return {false, "Start was given no link to open."};
    // A handler may be a shell extension, which needs COM on this thread; a thread that has it
    // already keeps its own.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::string ansi = win32text::codePageFromUtf8(address);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", ansi.c_str(), nullptr, nullptr, showCommandOf(windowStyle)));
    // Read before CoUninitialize, which could overwrite the thread's last error.
    const DWORD lastError = GetLastError();
    // Each successful initialisation, including one on a thread that already had COM, needs its
    // own release; a failed one must not be released.
    if (SUCCEEDED(com))
        CoUninitialize();
    // ShellExecuteA returns a number dressed as a handle: above 32 means success, anything else is
    // an error code.
    if (result > 32)
        return {true, {}};
    if (result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE)
        return {false,
                "No program is registered to open \"" + ShortenedForMessage(address) + "\"."};
    return {false, "Cannot open \"" + ShortenedForMessage(address) + "\": " +
                       systemMessage(lastError != 0 ? lastError : static_cast<DWORD>(result))};
}

LaunchResult Win32CommandLauncher::Launch(const std::string &commandLine, WindowStyle windowStyle)
{
    if (commandLine.find_first_not_of(" \t") == std::string::npos)
        return {false, "The command line is empty."};
    if (commandLine.find('\0') != std::string::npos)
        return {false,
                "The command line holds a NUL character, which cannot be passed to a program."};

    std::string line = win32text::codePageFromUtf8(commandLine);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommandOf(windowStyle);
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        // Closing the handles does not end the program; keeping them would leak two handles per
        // launch.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return {true, {}};
    }
    const DWORD error = GetLastError();
    // Other errors, such as denied access, mean something was found, so the link route is not
    // tried.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        if (const std::optional<std::string> address = startLineAddress(commandLine))
            return openLink(*address, windowStyle);
    }
    return {false,
            "Cannot start \"" + ShortenedForMessage(commandLine) + "\": " + systemMessage(error)};
}
