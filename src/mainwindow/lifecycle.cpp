#include "mainwindow/lifecycle.h"

#include "core/configfile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "mainwindow/settingssave.h"
#include "platform/clock.h"
#include "platform/eventloop.h"
#include "platform/transfer.h"
#include "refresh/ui/refreshcommand.h"
#include "web/netform.h"
#include "web/refreshdriver.h"
#include "web/webglobals.h"

namespace bm {

QString autorefreshcountdown(int secondsLeft)
{
    return QStringLiteral("Auto-Refresh Starts in ") + QString::number(secondsLeft) + QStringLiteral(" Seconds");
}

MainTimers::MainTimers(QObject* parent)
    : QObject(parent)
{
    Timer1.setInterval(1000);
    Timer2.setInterval(60000);
    connect(&Timer1, &QTimer::timeout, this, &MainTimers::Timer1_Timer);
    connect(&Timer2, &QTimer::timeout, this, &MainTimers::Timer2_Timer);
    Timer2.start();
}

void MainTimers::Timer1_Timer()
{
    // The countdown pauses while a transfer runs, and a tick inside another operation's yield would
    // start a refresh nested in it.
    if (yieldDepth() > 0 || !g().inetdone || getnetform().Inet1->StillExecuting())
        return;
    const int interval = settings().autorefreshinterval;
    // A refresh that did not finish told it on the status line: it stays beside the countdown.
    const QString& problem = webg().refreshproblem;
    windowstate().status.setText(autorefreshcountdown(interval - autorefreshticks)
                                 + (problem.isEmpty() ? QString() : QStringLiteral("  |  ") + problem));
    const int before = autorefreshticks;
    ++autorefreshticks;
    if (before == interval) {
        refreshdata();
        autorefreshticks = 0;
    }
}

void MainTimers::followEbayHourOffset()
{
    // eBay's zone changes its offset on a whole hour of UTC; the seller's on a whole hour of its own
    // clock, which in a zone half an hour off UTC is no whole UTC hour, so its offset is watched too.
    const QDateTime now = clock().now();
    const qint64 seconds = now.toSecsSinceEpoch();
    const qint64 hour = seconds / 3600 - (seconds % 3600 < 0 ? 1 : 0);
    const std::pair<qint64, int> at{hour, now.offsetFromUtc()};
    if (m_offsetWorkedOutAt == at)
        return;
    m_offsetWorkedOutAt = at;
    g().ebayhouroffset = gettimezonebias(now);
}

void MainTimers::Timer2_Timer()
{
    followEbayHourOffset();
    updateebayclock();
    if (clockticks < 719) {
        ++clockticks;
        return;
    }
    // The twelve-hour step writes config.cfg: held back to a later tick while an operation yields.
    if (yieldDepth() > 0)
        return;
    clockticks = 0;
    settings().updatecheckdate.clear();
    saveSettings();
}

} // namespace bm
