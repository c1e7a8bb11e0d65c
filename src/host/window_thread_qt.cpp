/*
 * Ties calls to m_context, so Qt runs them on its thread and drops those still pending once it is
 * destroyed.
 */
#include "window_thread_qt.h"

#include <QMetaObject>
#include <QTimer>

void QtWindowThread::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(&m_context, std::move(call), Qt::QueuedConnection);
}

void QtWindowThread::PostAfter(std::chrono::milliseconds delay, std::function<void()> call)
{
    QTimer::singleShot(delay, &m_context, std::move(call));
}
