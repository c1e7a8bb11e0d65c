#pragma once

#include "command_launch.h"

#include <algorithm>
#include <string>

#include <vector>

// Records every launch; fails the ones whose command line is in `failing` (or all, with failAll).
class FakeLauncher : public CommandLauncher
{
public:
    struct Call {
        std::string commandLine;
        int windowStyle = 0;
        bool operator==(const Call &) const = default;
    };

    LaunchResult Launch(const std::string &commandLine, int windowStyle) override
    {
        calls.push_back({commandLine, windowStyle});
        if (failAll || std::find(failing.begin(), failing.end(), commandLine) != failing.end())
            return {false, "cannot start " + commandLine};
        return {true, {}};
    }

    std::vector<Call> calls;
    std::vector<std::string> failing;
    bool failAll = false;
};
