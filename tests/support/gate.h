#pragma once

// Work that does not end until a test lets it go, as a filesystem that stopped answering does.
#include <condition_variable>
#include <mutex>

namespace testsupport
{

struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void Open()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return open; });
    }
};

} // namespace testsupport
