#pragma once

#include "command_launch.h"

#include <QString>
#include <QStringList>

#include <vector>

// Records every launch; fails the ones whose command line is in `failing` (or all, with failAll).
class FakeLauncher : public CommandLauncher
{
public:
    struct Call {
        QString commandLine;
        int windowStyle = 0;
        bool operator==(const Call &) const = default;
    };

    LaunchResult Launch(const QString &commandLine, int windowStyle) override
    {
        calls.push_back({commandLine, windowStyle});
        if (failAll || failing.contains(commandLine))
            return {false, QStringLiteral("cannot start %1").arg(commandLine)};
        return {true, {}};
    }

    std::vector<Call> calls;
    QStringList failing;
    bool failAll = false;
};
