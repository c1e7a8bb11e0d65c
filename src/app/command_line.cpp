#include "command_line.h"

#include "hostlens_settings.h"

namespace commandline
{

Reading Read(const std::vector<std::string> &arguments)
{
    // A desktop that restores its session restarts the program as Qt registered it: its own
    // command line followed by "-session" and the session's key, which Qt reads and keeps.
    if (arguments.empty() || (arguments.size() == 2 && arguments[0] == "-session"))
        return {};
    for (const std::string &argument : arguments)
        if (argument != "--help" && argument != "--version")
            return {Request::Refuse, argument};
    // Only the two options: the first one answers, as with any GNU program.
    return {arguments[0] == "--help" ? Request::Help : Request::Version, {}};
}

std::string HelpText()
{
    return "Usage: hostlens [--help | --version]\n"
           "Shows facts about this machine in one window: the system, its memory, a drive and\n"
           "the display's modes, with a switch to another mode.\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "With no argument it opens its window on the X display that DISPLAY names.\n";
}

std::string VersionText()
{
    return std::string(hostlens::AppTitle) + " " + std::to_string(hostlens::AppVersionMajor) + "." +
           std::to_string(hostlens::AppVersionMinor) + "." +
           std::to_string(hostlens::AppVersionRevision) + "\n";
}

std::string UsageLine(const std::string &refused)
{
    return "hostlens: unknown argument '" + refused + "'; usage: hostlens [--help | --version]\n";
}

std::string NoDisplayLine(const std::string &display)
{
    const std::string what = display.empty() ? "no display to open (DISPLAY is not set)"
                                             : "cannot open the display '" + display + "'";
    return "hostlens: " + what +
           "; start it from a desktop session, or set DISPLAY to a running X server "
           "(DISPLAY=:0 hostlens; over ssh, ssh -X)\n";
}

} // namespace commandline
