#include "background_work.h"

#include "window_thread.h"

#include <algorithm>
#include <mutex>

// The window's side: the adapter the late ends go through, cleared when the window's side goes.
struct BackgroundWork::Link {
    std::mutex mutex;
    WindowThread *ui = nullptr;
    int waiting = 0; // work gone on without the window, not followed yet

    bool Alive()
    {
        std::lock_guard lock(mutex);
        return ui != nullptr;
    }
};

namespace
{

// One piece of work and what follows it, handed between the work's thread and the window's.
struct Handoff {
    std::mutex mutex;
    bool ended = false; // the work has ended
    bool late = false;  // the window went on without it: its end is posted
    std::function<void()> then;
};

} // namespace

BackgroundWork::BackgroundWork(WindowThread &ui, std::chrono::milliseconds wait)
    : m_ui(ui), m_wait(wait), m_link(std::make_shared<Link>())
{
    m_link->ui = &ui;
}

BackgroundWork::~BackgroundWork()
{
    std::lock_guard lock(m_link->mutex);
    m_link->ui = nullptr;
}

BackgroundWork::Start BackgroundWork::Run(const std::string &key, std::function<void()> work,
                                          std::function<void()> then)
{
    return Run(key, std::move(work), std::move(then), m_wait);
}

BackgroundWork::Start BackgroundWork::Run(const std::string &key, std::function<void()> work,
                                          std::function<void()> then,
                                          std::chrono::milliseconds wait)
{
    const auto handoff = std::make_shared<Handoff>();
    auto job = [work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // Work that fails has ended all the same.
        }
    };
    // Once the work has ended and its key is free again.
    auto ended = [handoff, link = m_link] {
        {
            std::lock_guard lock(handoff->mutex);
            handoff->ended = true;
            if (!handoff->late)
                return;
        }
        // Posted under the link's lock, so the adapter cannot go meanwhile; run only while the
        // window's side is still there.
        std::lock_guard lock(link->mutex);
        if (link->ui)
            link->ui->Post([handoff, link] {
                {
                    std::lock_guard lock(link->mutex);
                    if (!link->ui)
                        return;
                    --link->waiting;
                }
                handoff->then();
            });
    };

    // A deadline already passed would start nothing.
    const auto deadline = TimedGather::Clock::now() + std::max(wait, std::chrono::milliseconds(1));
    switch (m_gather.Run(key, std::move(job), deadline, std::move(ended))) {
    case TimedGather::Outcome::Done:
        then();
        return Start::Done;
    case TimedGather::Outcome::Stuck:
        return Start::Busy;
    case TimedGather::Outcome::NotStarted:
        return Start::Failed;
    case TimedGather::Outcome::TimedOut:
        break;
    }
    {
        std::lock_guard lock(handoff->mutex);
        if (!handoff->ended) {
            handoff->then = std::move(then);
            handoff->late = true;
            std::lock_guard counted(m_link->mutex);
            ++m_link->waiting;
            return Start::Later;
        }
    }
    then(); // it ended just after the wait
    return Start::Done;
}

void BackgroundWork::After(std::chrono::milliseconds delay, std::function<void()> call)
{
    m_ui.PostAfter(delay, [link = m_link, call = std::move(call)] {
        if (link->Alive())
            call();
    });
}

bool BackgroundWork::Busy(const std::string &key) const
{
    return m_gather.IsStuck(key);
}

int BackgroundWork::Running() const
{
    return m_gather.Pending();
}

bool BackgroundWork::Waiting() const
{
    std::lock_guard lock(m_link->mutex);
    return m_link->waiting > 0;
}
