#pragma once

#include <QEventLoop>

#include <functional>

namespace bm {

// The one door to the event loop. Long operations yield through doevents(), and every wait that
// lets events run (a transfer's reply, a dialog of the program's own) goes through doeventsUntil or
// an EventWait. Nothing else processes events, so each place where a click, a timer tick or a reply
// can run in the middle of an operation is one of these calls, and yieldDepth() tells the code
// running now whether it came in through one of them.

// Handles every pending event (input, timers, replies) and returns.
void doevents();

// Sleeps in the event loop until `done` answers true; it is asked after every event handled. Some
// event must make it true (a reply, a time-out timer): the wait has no limit of its own.
void doeventsUntil(const std::function<bool()>& done);

// How many yields the code running now is inside: 0 in a handler the main event loop called, 1 in
// a handler that ran inside one doevents() of an operation, and so on.
int yieldDepth();

// Counts an event loop that is not run here (a modal window's own loop) as a yield for as long as
// the scope lives.
class YieldScope
{
public:
    YieldScope();
    ~YieldScope();
    YieldScope(const YieldScope&) = delete;
    YieldScope& operator=(const YieldScope&) = delete;
};

// A wait that a signal ends: the handler of the awaited signal calls finish(). wait() also ends
// when the program is told to quit (every running event loop is then ended), which a polling wait
// would not notice. Input::Excluded keeps clicks and keys queued until the wait is over.
class EventWait
{
public:
    enum class Input { Accepted, Excluded };
    explicit EventWait(Input input = Input::Accepted);
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    // True when finish() ended the wait (also when it was called before wait()), false when the
    // program was told to quit.
    bool wait();
    void finish();
    bool finished() const { return m_finished; }

private:
    QEventLoop m_loop;
    QEventLoop::ProcessEventsFlags m_flags;
    bool m_finished = false;
};

// Tests: `probe` runs at the start of every yield, inside it, so whatever it starts (a click on
// the tree, a timer tick) arrives as it would in the middle of the running operation. Empty: none.
void setYieldProbe(std::function<void()> probe);

} // namespace bm
