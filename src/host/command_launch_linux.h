#pragma once

#include "command_launch.h"

#include <sys/types.h>

#include <cstddef>
#include <memory>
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
// effect.
//
// Each child is collected the moment it ends by a small thread of its own blocked in waitpid on
// that one process id, so no ended child lingers as a zombie and no SIGCHLD handler of ours
// competes with anyone else's. A child still running when we exit is left to the system.
//
// Launch may be called from any thread, several at once; the search and the start may wait for
// a filesystem that stopped answering, and the launcher may be destroyed meanwhile.
class LinuxCommandLauncher : public CommandLauncher
{
public:
    // Without a search path, the PATH environment variable of the moment is searched.
    explicit LinuxCommandLauncher(
        std::optional<std::vector<std::string>> searchPath = std::nullopt);
    ~LinuxCommandLauncher() override;
    LinuxCommandLauncher(const LinuxCommandLauncher &) = delete;
    LinuxCommandLauncher &operator=(const LinuxCommandLauncher &) = delete;

    LaunchResult Launch(const std::string &commandLine, WindowStyle windowStyle) override;

    // Children started and not collected yet.
    std::size_t unreapedChildren() const;

private:
    struct Children;
    // Registers a started child and starts the thread that collects it.
    static void watch(const std::shared_ptr<Children> &children, pid_t pid);

    std::optional<std::vector<std::string>> m_searchPath;
    std::shared_ptr<Children> m_children; // shared with the waiting threads, which may outlive us
};
