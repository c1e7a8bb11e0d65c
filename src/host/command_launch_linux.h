#pragma once

#include "command_launch.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <vector>

// Starts a command line on Linux. The program is resolved by our own rules (command_line.h) and
// started with posix_spawn of the exact file found: never through a shell, never with the
// system's own search. The child gets argument 0 as the name the line wrote, stdin from
// /dev/null, our stdout and stderr (/dev/null where ours are closed), no other descriptor of
// ours, default signal handling, an empty signal mask, and a session of its own, so it outlives us
// like any program started from a desktop. Linux has no launch-time window state a program must
// honour, so the window style is accepted and has no effect. Ended children are collected without
// waiting, on each launch and at destruction; one still running then is left to the system once we
// exit.
class LinuxCommandLauncher : public CommandLauncher
{
public:
    // Without a search path, the PATH environment variable of the moment is searched.
    explicit LinuxCommandLauncher(std::optional<QStringList> searchPath = std::nullopt);
    ~LinuxCommandLauncher() override;
    LinuxCommandLauncher(const LinuxCommandLauncher &) = delete;
    LinuxCommandLauncher &operator=(const LinuxCommandLauncher &) = delete;

    LaunchResult Launch(const std::string &commandLine, int windowStyle) override;

    // Collects every child of ours that has ended, without waiting for the others.
    void reapExitedChildren();
    // Children started and not collected yet.
    std::size_t unreapedChildren() const { return m_children.size(); }

    // A regular file (after following links) that this process may execute.
    static bool isExecutableRegularFile(const QString &path);
    // The directories of PATH; the system's default path when PATH is not set at all.
    static QStringList environmentSearchPath();

private:
    std::optional<QStringList> m_searchPath;
    std::vector<pid_t> m_children;
};
