#pragma once

#include "window_thread.h"

#include <QObject>

// The windows' thread in Qt: the thread that makes the adapter, whose event loop runs the calls
// (queued calls for Post, a single-shot timer for PostAfter). Calls still queued when the
// adapter goes are dropped with its context object.
class QtWindowThread : public WindowThread
{
public:
    QtWindowThread() = default;
    QtWindowThread(const QtWindowThread &) = delete;
    QtWindowThread &operator=(const QtWindowThread &) = delete;

    void Post(std::function<void()> call) override;
    void PostAfter(std::chrono::milliseconds delay, std::function<void()> call) override;

private:
    QObject m_context;
};
