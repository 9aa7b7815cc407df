#include "paypal/paymentdownload.h"

#include "core/globals.h"
#include "core/settings.h"
#include "paypal/paymentdetails.h"
#include "paypal/paymentparse.h"
#include "paypal/paypalsignin.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"
#include "platform/transfer.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace bm {

namespace paymentdownload_detail {

// The part of a list page after its trim marker; without the marker, the text from the position of
// the marker's length on.
QString trimlistpage(const QString& page)
{
    const QString marker = getebayvar(QStringLiteral("paypal_payments_trim"), 1);
    const qsizetype at = marker.isEmpty() ? -1 : page.indexOf(marker);
    return at >= 0 ? page.mid(at + marker.size()) : page.mid(std::max<qsizetype>(marker.size() - 1, 0));
}

// The part of a detail page that is kept and shown: from the start marker's second character to the
// first of the end markers, framed as a page of its own.
QString trimdetailspage(QString page)
{
    const QString start = getebayvar(QStringLiteral("paypal_details_trim"), 1);
    if (const qsizetype at = start.isEmpty() ? -1 : page.indexOf(start); at >= 0)
        page = QStringLiteral("<HTML><BODY><B><CENTER>") + page.mid(at + 1);
    for (int c = 2; c <= 4; ++c) {
        const QString end = getebayvar(QStringLiteral("paypal_details_trim"), c);
        if (const qsizetype at = end.isEmpty() ? -1 : page.indexOf(end); at >= 0)
            page = page.left(at) + QStringLiteral("<BR></BODY></HTML>");
    }
    return page;
}

QString readlastpayment()
{
    QFile file(lastpaymentpath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = decodeUtf8OrWindows1252(file.readAll());
    return text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
}

// The token of the next list page as the page's address writes it, decoded once; it goes into the
// next address encoded again.
QString pagingtoken(const QString& page)
{
    return QUrl::fromPercentEncoding(rawpagevalue(page, QStringLiteral("paypal_payments_cache")).toUtf8());
}

} // namespace paymentdownload_detail

namespace pdl = paymentdownload_detail;

QString downloadperiodvalue(int pppperiod)
{
    return pppperiod == 0 ? QStringLiteral("1") : pppperiod == 1 ? QStringLiteral("2") : QStringLiteral("3");
}

QString lastpaymentpath()
{
    return g().apppath + QStringLiteral("/Data/_ppp_lastpayment.dat");
}

PaymentDownload::PaymentDownload(Grid& details, Grid& links, Transfer& inet, QString& lastpayment, StatusText status)
    : m_details(details)
    , m_links(links)
    , m_inet(inet)
    , m_lastpayment(lastpayment)
    , m_status(std::move(status))
{
}

void PaymentDownload::noteunread(const QString& name)
{
    m_result.ending = DownloadResult::Ending::Incomplete;
    m_result.unread.append(name);
}

QString PaymentDownload::fetchonce(const QString& address, PageKind kind, bool& timedOut)
{
    timedOut = false;
    QString raw;
    try {
        raw = inetGetText(m_inet, address);
    } catch (const TransferError& e) {
        timedOut = e.number() == kTransferTimedOut;
        return QString();
    }
    // A page cut short, bytes that are no page, PayPal's sign-in page or its maintenance notice are
    // not the page asked for: the page is whole and carries its own marker.
    const QString marker = kind == PageKind::List ? getebayvar(QStringLiteral("paypal_payments_trim"), 1)
                                                  : getebayvar(QStringLiteral("paypal_details_trim"), 1);
    QString page = normalizehtml(raw);
    if (kind == PageKind::Details)
        page.remove(QLatin1Char('\n'));
    if (!pageiswhole(page) || (!marker.isEmpty() && !page.contains(marker)))
        return QString();
    return page;
}

QString PaymentDownload::readpage(const QString& address, PageKind kind, const QString& name)
{
    if (m_gaveUp) {
        noteunread(name);
        return QString();
    }
    bool timedOut = false;
    QString page = fetchonce(address, kind, timedOut);
    if (page.isEmpty() && !timedOut && !m_signinLost) {
        // PayPal's session may have run out part way: sign in again and ask once more.
        if (paypalsignin(m_result.told))
            page = fetchonce(address, kind, timedOut);
        else
            m_signinLost = true;
    }
    if (timedOut)
        m_gaveUp = true;
    if (page.isEmpty())
        noteunread(name);
    return page;
}

DownloadResult PaymentDownload::downloadpaymentlinks(int period)
{
    m_result = DownloadResult{};
    m_firstref.clear();
    try {
        m_status(QStringLiteral("Signing in to PayPal..."));
        m_result.signin = signintopaypal();
        if (!m_result.signin.signedin()) {
            m_result.ending = DownloadResult::Ending::SignInFailed;
            return m_result;
        }
        m_status(QStringLiteral("Downloading Payments (Page 1)"));
        QString address = getebayvar(QStringLiteral("paypal_payments_link"), 1);
        address.replace(QStringLiteral("[FOR]"), downloadperiodvalue(period));
        QString token;
        int n = 1;
        QString page = readpage(address, PageKind::List, QStringLiteral("the payment list page 1"));
        if (!page.isEmpty()) {
            page = pdl::trimlistpage(page);
            token = pdl::pagingtoken(page);
            TroubleshootingDump(QStringLiteral("payments_page1.htm"), page);
            collectreferences(page, token);
        }
        QStringList followed;
        while (!token.isEmpty()) {
            ++n;
            // A "Next" that leads back to a page already read would go round for ever: the list ends
            // there, and the pages it did not reach are not read.
            if (followed.contains(token)) {
                noteunread(QStringLiteral("the payment list page %1").arg(n));
                break;
            }
            followed.append(token);
            m_status(QStringLiteral("Downloading Payments (Page %1)").arg(n));
            doevents();
            address = getebayvar(QStringLiteral("paypal_payments_link"), 2) + urlencode(token) + QStringLiteral("&next_page=1");
            token.clear();
            page = readpage(address, PageKind::List, QStringLiteral("the payment list page %1").arg(n));
            if (page.isEmpty())
                break;
            page = pdl::trimlistpage(page);
            token = pdl::pagingtoken(page);
            TroubleshootingDump(QStringLiteral("payments_page%1.htm").arg(n), page);
            collectreferences(page, token);
        }
        downloadpaymentdetails();
    } catch (const EbayVarsStop&) {
        // The table told the seller which key it lacks; nothing of this download is kept.
        m_result.ending = DownloadResult::Ending::Stopped;
    }
    return m_result;
}

void PaymentDownload::collectreferences(QString page, QString& token)
{
    for (;;) {
        // The reference as the page's address of its details writes it, decoded once as an address
        // value is: a reference is asked for again exactly as PayPal named it.
        const QString written = rawpagevalue(page, QStringLiteral("paypal_payment_details"));
        if (written.isEmpty())
            return;
        const QString ref = QUrl::fromPercentEncoding(written.toUtf8());
        if (!addlinktogrid(ref)) {
            token.clear();
            return;
        }
        page = page.mid(page.indexOf(written) + written.size());
    }
}

bool PaymentDownload::addlinktogrid(const QString& ref)
{
    if (m_firstref.isEmpty()) {
        // The first reference of the download: the remembered one is read now, and this one is
        // remembered in its place once the download is whole.
        if (QFile::exists(lastpaymentpath()))
            m_lastpayment = pdl::readlastpayment();
        m_firstref = ref;
    }
    if (!m_lastpayment.isEmpty() && settings().pppremember == 1 && ref == m_lastpayment)
        return false;
    if (m_links.FindRow(ref, 0, 0, false, true) < 0)
        m_links.AddItem({ref});
    return true;
}

void PaymentDownload::downloadpaymentdetails()
{
    const QString prefix = getebayvar(QStringLiteral("paypal_payment_details_url"), 1);
    while (m_links.Rows() > 0) {
        const QString ref = m_links.TextMatrix(0, 0);
        m_status(QStringLiteral("Downloading Details for Ref: ") + ref.leftJustified(30, QLatin1Char(' '), true)
                 + QStringLiteral("..."));
        const QString name = QStringLiteral("the details of payment %1").arg(ref);
        const QString page = readpage(prefix + urlencode(ref), PageKind::Details, name);
        if (!page.isEmpty()) {
            const QString kept = pdl::trimdetailspage(page);
            TroubleshootingDump(referencefilename(ref) + QStringLiteral(".htm"), kept);
            // A page without a status is not this payment's page as the table reads it (PayPal
            // changed its look, or answered with another page): counted unread, so the payment is
            // asked for again rather than passed over.
            if (!parsedetails(m_details, ref, kept))
                noteunread(name);
        }
        m_links.RemoveItem(0);
    }
    try {
        savedetailsfile(m_details);
    } catch (const TableFileError& e) {
        noteunread(e.message());
        return;
    }
    // Only a download that read every page moves the remembered payment: one that did not would
    // otherwise stop the next download before the payments it missed.
    if (m_result.ending == DownloadResult::Ending::Done && !m_firstref.isEmpty()) {
        try {
            writeFileAtomically(lastpaymentpath(), (m_firstref + QStringLiteral("\r\n")).toUtf8());
        } catch (const TableFileError& e) {
            noteunread(e.message());
            return;
        }
    }
    m_status(m_result.ending == DownloadResult::Ending::Done ? QStringLiteral("Done!") : QStringLiteral("Download Incomplete"));
}

} // namespace bm
