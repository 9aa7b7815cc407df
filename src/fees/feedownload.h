#pragma once

#include "core/failure.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace bm {

class FeeRowReader;
class Transfer;

// The calendar days of a fee download: `days` days ending on eBay's date, that day included.
struct FeeDateWindow {
    QDate first;
    QDate last;
};
FeeDateWindow feedatewindow(const QDate& ebaydate, int days);
// The address of one account status page: [USERID] (percent-encoded), [M1] [D1] [Y1], [M2] [D2]
// [Y2] and [SKIP] replaced in the template.
QString feepageaddress(const QString& addressTemplate, const QString& userid, const FeeDateWindow& window, int skip);

struct FeeDownloadResult {
    enum class Ending { Done, Stopped, Incomplete };
    Ending ending = Ending::Done;
    int pages = 0;     // pages read whole
    int added = 0;     // ledger rows added
    QString unread;    // the page that could not be read ("page 2"), when incomplete
    bool timedout = false;   // eBay never answered it, at its last try
    // When a new sign-in part way left a page unread, what that sign-in said (its maintenance
    // notice, the account page unread), for the window's one box of the download.
    std::optional<Failure> signInTold;
};

// Reads the account status pages of a signed-in seller, page by page (500 fees a page), into the
// ledger through `reader`. A page that fails, comes back empty or cut short, says
// "page_not_responding" or is no account status page (the session ended: one new sign-in per page)
// is asked again, a bounded number of times with a pause between; one still unread ends the
// download incomplete, naming it; the window tells that once, not once per try. Setting webg().feesstop stops it between two requests (the
// transfer in progress is cancelled by the network window or the Stop button).
class FeeDownload
{
public:
    using Status = std::function<void(const QString&)>;
    FeeDownload(FeeRowReader& reader, Transfer& control, Status status);

    FeeDownloadResult readpages(int days, const QDate& ebaydate);

    static constexpr int kTries = 3;
    static constexpr int kMaxPages = 200;
    // The pause before asking again (tests make it 0).
    static void setRetryPauseForTests(int milliseconds);

private:
    enum class PageRead { Read, Stopped, Unread };
    PageRead fetch(const QString& address, QString& page);
    void pause();

    FeeRowReader& m_reader;
    Transfer& m_control;
    Status m_status;
    bool m_timedout = false;
    std::optional<Failure> m_signInTold;   // why the new sign-in of a page failed
};

} // namespace bm
