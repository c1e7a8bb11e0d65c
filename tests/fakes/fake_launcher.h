#pragma once

#include "command_launch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Records every launch; fails the ones whose command line is in `failing` (or all, with failAll).
// Launches can be held, as one on a filesystem that stopped answering is, until the test lets
// them go. A launch may come from another thread than the test's; the test reads `calls` once it
// is over.
class FakeLauncher : public CommandLauncher
{
public:
    struct Call {
        std::string commandLine;
        WindowStyle windowStyle = WindowStyle::NormalFocus;
        bool operator==(const Call &) const = default;
    };

    LaunchResult Launch(const std::string &commandLine, WindowStyle windowStyle) override
    {
        std::unique_lock lock(m_mutex);
        calls.push_back({commandLine, windowStyle});
        m_released.wait(lock, [&] { return !m_held; });
        if (failAll || std::find(failing.begin(), failing.end(), commandLine) != failing.end())
            return {false, "cannot start " + commandLine};
        return {true, {}};
    }

    void Hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    // Launches so far, read under the lock while others may still be on their way.
    size_t Launched() const
    {
        std::lock_guard lock(m_mutex);
        return calls.size();
    }
    void LetGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }

    std::vector<Call> calls;
    std::vector<std::string> failing;
    bool failAll = false;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
};
