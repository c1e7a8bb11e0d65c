// Hostlens: reads its command line, builds the real adapters and the main window, then runs the
// event loop.
#include "command_line.h"
#include "composition_linux.h"
#include "drive_probe_linux.h"
#include "program_start_qt.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    // Started by itself as its drive probe, when none is installed beside it: a probe needs none
    // of the program's start.
    if (IsDriveProbeStart(argc, argv))
        ServeDriveProbe();

    // Answered before Qt starts, so that neither needs a display.
    const commandline::Reading line =
        commandline::Read(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.request) {
    case commandline::Request::Help:
        std::fputs(commandline::HelpText().c_str(), stdout);
        return 0;
    case commandline::Request::Version:
        std::fputs(commandline::VersionText().c_str(), stdout);
        return 0;
    case commandline::Request::Refuse:
        std::fputs(commandline::UsageLine(line.refused).c_str(), stderr);
        return commandline::UsageStatus;
    case commandline::Request::OpenWindow:
        break;
    }

    LinuxComposition::Options options;
    options.selfServesAsProbe = true;
    return RunProgram(argc, argv, options);
}
