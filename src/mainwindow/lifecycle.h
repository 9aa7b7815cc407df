#pragma once

#include <QObject>
#include <QTimer>

#include <optional>
#include <utility>

namespace bm {

// The main window's two timers. Timer1 counts the seconds to the next automatic refresh (runs only
// while auto-refresh is on); Timer2 ticks each minute, keeps the eBay clock current and every 720
// minutes clears the update-check date so that the next sign-in checks again.
// A tick that arrives inside another operation's yield (a doevents() of a long operation, or under
// one of its modal boxes) is skipped: nothing runs nested on the shared grids. The clock itself is
// still set, since that touches nothing shared.
// The hour offset to eBay's time is worked out again on the first tick of every hour, and on a tick
// that finds the seller's zone at another offset from UTC: a daylight-saving change of either zone
// takes effect within a minute, without a restart.
class MainTimers : public QObject
{
    Q_OBJECT

public:
    explicit MainTimers(QObject* parent = nullptr);

    QTimer Timer1; // 1000 ms, off at start
    QTimer Timer2; // 60000 ms, on from the start

    void Timer1_Timer();
    void Timer2_Timer();

    int autorefreshticks = 0;
    int clockticks = 0;

private:
    void followEbayHourOffset();

    // The hour of the clock (counted in UTC) and the seller's offset from UTC when the offset was
    // last worked out.
    std::optional<std::pair<qint64, int>> m_offsetWorkedOutAt;
};

// The countdown text the status line shows on an auto-refresh tick.
QString autorefreshcountdown(int secondsLeft);

} // namespace bm
