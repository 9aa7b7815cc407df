#pragma once

#include "paypal/paypalsignin.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace bm {

class Grid;
class Transfer;

// How a download ended.
struct DownloadResult {
    enum class Ending {
        Done,          // every page read; the table and the remembered last payment saved
        SignInFailed,  // nothing asked, nothing saved; `signin` says why
        Incomplete,    // a page could not be read or the table not saved: `unread` names what
        Stopped,       // a key the eBay variables table lacks (told by the table); nothing saved
    };
    Ending ending = Ending::Done;
    QStringList unread;
    PayPalSignIn signin;
    // Incomplete: why signing in again part way was stopped (PayPal's maintenance notice, a refused
    // address), for the window to tell with the pages it could not read, in one box.
    std::optional<Failure> told;
};

// The period a download asks PayPal for, from the processor window's option buttons: "1" the past
// 24 hours, "2" the past week, "3" the past month.
QString downloadperiodvalue(int pppperiod);
// \Data\_ppp_lastpayment.dat: the first payment of the last complete download.
QString lastpaymentpath();

// The download of the payments received: the list of payments page by page, then each payment's
// detail page into the detail table, then the table saved. Pages are fetched through `inet`; the
// window's status panel hears each step through `status`.
//
// A page that is not the page asked for (a transfer that failed, a page cut short, PayPal's sign-in
// page after its session ran out) is asked once more after signing in again; still not read, it is
// named in the result and the download goes on with what it can read. A page that does not answer
// within the time-out is not asked again, nor is any page after it. The remembered last payment
// moves only when the whole download was read and the table saved, so a download that fails or is
// killed part way loses no payment: the next one asks for the same payments again.
class PaymentDownload
{
public:
    using StatusText = std::function<void(const QString&)>;

    // `lastpayment` is the processor window's: the remembered payment read at the last download.
    PaymentDownload(Grid& details, Grid& links, Transfer& inet, QString& lastpayment, StatusText status);

    // The whole download for the period (0, 1 or 2, as `pppperiod`).
    DownloadResult downloadpaymentlinks(int period);
    // Adds a reference to the list of payments to download unless it is there already (letter case
    // ignored); false, adding nothing, when it is the remembered last payment and "Remember Last
    // Payment Downloaded" is on.
    bool addlinktogrid(const QString& ref);
    // Each listed payment's detail page into the table, then the table saved.
    void downloadpaymentdetails();

private:
    enum class PageKind { List, Details };
    // A page read whole, normalised; empty when it could not be read (noted as unread).
    QString readpage(const QString& address, PageKind kind, const QString& name);
    QString fetchonce(const QString& address, PageKind kind, bool& timedOut);
    void collectreferences(QString page, QString& token);
    void noteunread(const QString& name);

    Grid& m_details;
    Grid& m_links;
    Transfer& m_inet;
    QString& m_lastpayment;
    StatusText m_status;
    QString m_firstref;        // the first payment listed, remembered once the download is whole
    bool m_gaveUp = false;     // a page did not answer within the time-out: nothing more is asked
    bool m_signinLost = false; // signing in again failed: pages are not asked a second time
    DownloadResult m_result;
};

} // namespace bm
