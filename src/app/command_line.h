#pragma once

#include <string>
#include <vector>

// What the program's command line asks for, and the texts it answers with. The program opens its
// window when it is given no argument, as a desktop's menu starts it; it answers the two GNU
// options without a display, and refuses anything else.
namespace commandline
{

enum class Request {
    OpenWindow, // no argument (or a session manager's restart arguments, which Qt takes)
    Help,       // --help: HelpText() on standard output, status 0
    Version,    // --version: VersionText() on standard output, status 0
    Refuse,     // anything else: UsageLine() on standard error, status UsageStatus
};

struct Reading {
    Request request = Request::OpenWindow;
    std::string refused; // the first argument not understood (Refuse only)
};

// `arguments` without the program's name.
Reading Read(const std::vector<std::string> &arguments);

inline constexpr int UsageStatus = 2;
inline constexpr int NoDisplayStatus = 1;

std::string HelpText();
std::string VersionText();
// One line, ending in a newline.
std::string UsageLine(const std::string &refused);
// One line, ending in a newline, for a start where no display could be opened. `display` is the
// DISPLAY the program was given (empty when none was).
std::string NoDisplayLine(const std::string &display);

} // namespace commandline
