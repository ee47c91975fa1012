#pragma once
// DeviceReplies: what the device queue's jobs hand back to the GUI thread.
// A job pushes a completion under a mutex of ours and asks Qt to call
// deliver() there; the completion itself never travels inside Qt's event,
// so the hand-over is one a thread checker can follow. A driver-private
// QObject: the driver's own meta-object keeps its one signal and one slot.

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class DeviceReplies : public QObject
{
    Q_OBJECT

public:
    // Any thread. An empty completion only wakes the GUI's event loop.
    void push(std::function<void()> completion);

public slots:
    // GUI thread: runs the completions pushed so far, in order.
    void deliver();

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_inbox;
};
