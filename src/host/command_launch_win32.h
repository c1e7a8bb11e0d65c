#pragma once

#include "command_launch.h"

#include <optional>
#include <string>

// Starts a command line with CreateProcessA: the whole line as the command line and no program
// name, so the system finds the program by its own rules (a quoted start exactly; an unquoted
// start up to each blank in turn; a bare name on the search path), and never through a shell.
// The window style goes to the program in its start-up record, where Windows programs take
// their first window's state from. A line whose first word is Start and names no program (no
// Start program exists on Windows: it is the command interpreter's) hands the rest of the line
// to the system's link opener, as the command interpreter would. Texts are UTF-8, passed in the
// ANSI code page.
class Win32CommandLauncher : public CommandLauncher
{
public:
    LaunchResult Launch(const std::string &commandLine, WindowStyle windowStyle) override;
};

// The address of a "Start <address>" line: the text after a first word Start (any case, quoted
// or not), without its surrounding blanks; nothing when the first word is not Start.
std::optional<std::string> startLineAddress(const std::string &commandLine);

// Hands an address (a web or mail link) to the program registered for it, with ShellExecuteA.
LaunchResult openLink(const std::string &address, WindowStyle windowStyle);
