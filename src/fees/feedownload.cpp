/*
 * Downloads the account status pages of a date window one after another and hands each to the row
 * reader, which adds to the ledger. readpages moves through the pages by a skip count, while fetch
 * obtains a single page, with retries and at most one new sign-in. The address template and the
 * markers that identify a page and its successor come from the accountstatus_url variable. The
 * shared feesstop flag is looked at before and after each request.
 */
#include "fees/feedownload.h"

#include "core/settings.h"
#include "fees/feerowreader.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <QTimer>

namespace bm {

namespace feedownload_detail {

// Returns a reference to the static, so that setRetryPauseForTests changes the very value that
// pause reads.
int& retryPause()
{
    static int milliseconds = 3000;
    return milliseconds;
}

// Pads with a zero on the left: 7 gives "07" and 12 stays "12".
QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

} // namespace feedownload_detail

namespace fdd = feedownload_detail;

FeeDateWindow feedatewindow(const QDate& ebaydate, int days)
{
    // Both ends count, hence the minus one: 30 days ending on 30 June start on 1 June. A count of
    // zero or less is taken as 1, which gives eBay's date alone.
    return {ebaydate.addDays(-(std::max(days, 1) - 1)), ebaydate};
}

QString feepageaddress(const QString& addressTemplate, const QString& userid, const FeeDateWindow& window, int skip)
{
    QString address = addressTemplate;
    address.replace(QStringLiteral("[USERID]"), urlencode(userid));
    address.replace(QStringLiteral("[M1]"), fdd::twoDigits(window.first.month()));
    address.replace(QStringLiteral("[M2]"), fdd::twoDigits(window.last.month()));
    address.replace(QStringLiteral("[D1]"), fdd::twoDigits(window.first.day()));
    address.replace(QStringLiteral("[D2]"), fdd::twoDigits(window.last.day()));
    address.replace(QStringLiteral("[Y1]"), QString::number(window.first.year()));
    address.replace(QStringLiteral("[Y2]"), QString::number(window.last.year()));
    address.replace(QStringLiteral("[SKIP]"), QString::number(skip));
    return address;
}

void FeeDownload::setRetryPauseForTests(int milliseconds)
{
    fdd::retryPause() = milliseconds;
}

FeeDownload::FeeDownload(FeeRowReader& reader, Transfer& control, Status status)
    : m_reader(reader)
    , m_control(control)
    , m_status(std::move(status))
{
}

void FeeDownload::pause()
{
    // A pause of zero or less returns at once, without entering the event loop.
    if (fdd::retryPause() <= 0)
        return;
    bool over = false;
    QTimer::singleShot(fdd::retryPause(), [&over] { over = true; });
    doeventsUntil([&over] { return over || webg().feesstop; });
}

FeeDownload::PageRead FeeDownload::fetch(const QString& address, QString& page)
{
    const QString ownMarker = getebayvar(QStringLiteral("accountstatus_url"), 3);
    bool signedInAgain = false;
    // At most three requests with two pauses between them. A new sign-in uses up one of these
    // tries, since the page has to be asked for again.
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        if (attempt > 1)
            pause();
        if (webg().feesstop)
            return PageRead::Stopped;
        m_status(QStringLiteral("Waiting for Fees data from eBay...Be Patient Please..."));
        try {
            page = inetGetText(m_control, address);
            // Set by each request that ends, so after the loop it speaks for the last try alone.
            m_timedout = false;
        } catch (const TransferError& e) {
            // A failed transfer becomes an empty page, which the check below treats like an empty
            // answer and tries again.
            page.clear();
            m_timedout = e.number() == kTransferTimedOut;
        }
        // Stop may have been pressed during the transfer, so the flag is looked at again before
        // the page is judged.
        if (webg().feesstop)
            return PageRead::Stopped;
        // A page cut off on the way would read as the last one (its link to the next page lost).
        if (page.trimmed().isEmpty() || page.contains(QLatin1String("page_not_responding")) || !pageiswhole(page)) {
            m_status(QStringLiteral("Page Timed Out.. Retrying..."));
            continue;
        }
        // An empty marker switches this check off, and a page that is whole then counts as read.
        if (!ownMarker.isEmpty() && !page.contains(ownMarker)) {
            // Not the page asked for: the session ran out. One new sign-in for the page.
            if (!signedInAgain) {
                // Set before signing in, so that a second wrong page only leads to another try,
                // not to another sign-in.
                signedInAgain = true;
                m_status(QStringLiteral("Signing in to Account Status Page..."));
                if (!signinaccountstatus(m_signInTold))
                    return PageRead::Unread;
            }
            continue;
        }
        return PageRead::Read;
    }
    return PageRead::Unread;
}

FeeDownloadResult FeeDownload::readpages(int days, const QDate& ebaydate)
{
    FeeDownloadResult result;
    const FeeDateWindow window = feedatewindow(ebaydate, days);
    const QString addressTemplate = getebayvar(QStringLiteral("accountstatus_url"), 1);
    const QString nextMarker = getebayvar(QStringLiteral("accountstatus_url"), 2);
    for (int skip = 0;; skip += 500) {
        // Tested before the request: after 200 pages the download ends incomplete and names "page
        // 201" as unread.
        if (result.pages == kMaxPages) {
            result.ending = FeeDownloadResult::Ending::Incomplete;
            result.unread = QStringLiteral("page %1").arg(result.pages + 1);
            return result;
        }
        const QString address = sitefix(feepageaddress(addressTemplate, settings().ebayuserid, window, skip));
        QString page;
        const PageRead read = fetch(address, page);
        if (read != PageRead::Read) {
            result.ending = read == PageRead::Stopped ? FeeDownloadResult::Ending::Stopped
                                                      : FeeDownloadResult::Ending::Incomplete;
            if (read == PageRead::Unread) {
                result.unread = QStringLiteral("page %1").arg(result.pages + 1);
                result.timedout = m_timedout;
                // The exchange empties the member, so a later run on the same object does not
                // report this sign-in again.
                result.signInTold = std::exchange(m_signInTold, std::nullopt);
            }
            return result;
        }
        m_status(QStringLiteral("Processing Fees..."));
        // From here on the page is the normalised text: the marker of the next page is looked for
        // in it, while fetch tested its own marker on the text as received.
        page = normalizehtml(page);
        TroubleshootingDump(QStringLiteral("ebayfees.htm"), page);
        // Rows are added page by page, so those of earlier pages stay in the ledger and in the
        // count when a later page fails or the download is stopped.
        result.added += m_reader.parsefeesdata(page);
        ++result.pages;
        // Without a marker for the next page the download ends after the first page, as Done.
        if (nextMarker.isEmpty() || !page.contains(nextMarker))
            return result;
        // Lets a waiting click on Stop be handled, so that the next fetch sees the flag before it
        // sends anything.
        doevents();
    }
}

} // namespace bm
