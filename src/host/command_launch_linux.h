#pragma once

#include "command_launch.h"

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Starts a command line on Linux. The program is resolved by our own rules
// (command_line_linux.h) and started with posix_spawn of the exact file found: never through a
// shell, never with the system's own search. Programs are searched in the absolute directories of
// PATH only (posixio's one search), so a planted ./Start or ./xdg-open never runs. The line is
// bytes: a path that is not valid UTF-8 reaches the system unchanged. The child gets argument 0
// as the name the line wrote, stdin from /dev/null, our stdout and stderr (/dev/null where ours
// are closed), no other descriptor of ours, default signal handling, an empty signal mask, and a
// session of its own, so it outlives us like any program started from a desktop. Linux has no
// launch-time window state a program must honour, so the window style is accepted and has no
// effect. Ended children are collected without waiting, on each launch and at destruction; one
// still running then is left to the system once we exit.
class LinuxCommandLauncher : public CommandLauncher
{
public:
    // Without a search path, the PATH environment variable of the moment is searched.
    explicit LinuxCommandLauncher(
        std::optional<std::vector<std::string>> searchPath = std::nullopt);
    ~LinuxCommandLauncher() override;
    LinuxCommandLauncher(const LinuxCommandLauncher &) = delete;
    LinuxCommandLauncher &operator=(const LinuxCommandLauncher &) = delete;

    LaunchResult Launch(const std::string &commandLine, int windowStyle) override;

    // Collects every child of ours that has ended, without waiting for the others.
    void reapExitedChildren();
    // Children started and not collected yet.
    std::size_t unreapedChildren() const { return m_children.size(); }

private:
    std::optional<std::vector<std::string>> m_searchPath;
    std::vector<pid_t> m_children;
};
