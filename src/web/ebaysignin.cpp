#include "web/ebaysignin.h"

#include "core/helpers.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/transfer.h"
#include "web/ebaytime.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/updatecheck.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QFile>
#include <QUrl>

namespace bm {

namespace ebaysignin_detail {

constexpr int kAttempts = 3;
constexpr int kCookieFetches = 4;

Transfer& inet1()
{
    return *getnetform().Inet1;
}

// The sign-in's own requests that carry the password: a refused address is not told here but
// raised with its box for the sign-in to hand on.
QString credentialGet(const QString& address, const QString& key, int col)
{
    if (std::optional<Failure> refused = credentialRefusal(address, key, col))
        throw CredentialRefused(std::move(*refused));
    return inetGetText(inet1(), address);
}

} // namespace ebaysignin_detail

bool pagecarries(const QString& page, const QString& marker)
{
    return !marker.isEmpty() && page.contains(marker);
}

QString credentialGet(Transfer& control, const QString& address, const QString& key, int col)
{
    checkcredentialaddress(address, key, col);
    return inetGetText(control, address);
}

CredentialRefused::CredentialRefused(Failure told)
    : std::runtime_error("credentials refused")
    , m_told(std::move(told))
{
}

std::optional<Failure> credentialRefusal(const QString& address, const QString& key, int col)
{
    const QUrl url(address);
    if (credentialhostallowed(url))
        return std::nullopt;
    const QString host = url.host().isEmpty() ? QStringLiteral("an address without a host") : url.host();
    return Failure::inMessageBox(
        QStringLiteral("The sign-in was stopped: the address of \"%1\" (column %2) in the eBay variables table would "
                       "send your eBay sign-in (password or pass) to %3, which is not a secure (https) address of a "
                       "site on the credential list.")
            .arg(key, QString::number(col), host),
        QStringLiteral("Sign-in Stopped"));
}

void checkcredentialaddress(const QString& address, const QString& key, int col)
{
    std::optional<Failure> refused = credentialRefusal(address, key, col);
    if (!refused)
        return;
    // Told here for the listing's and the offers' requests, whose commands do not take the refusal
    // from CredentialRefused yet; the sign-in's own requests hand it on untold.
    msgbox(refused->shownText(), MsgButtons::OkOnly, refused->title, refused->icon);
    throw CredentialRefused(std::move(*refused));
}

QString fillsignin(QString address)
{
    Settings& s = settings();
    address.replace(QStringLiteral("[USERID]"), urlencode(s.ebayuserid));
    address.replace(QStringLiteral("[PASSWORD]"), urlencode(s.ebaypassword));
    return address;
}

bool initebaycookie()
{
    try {
        for (int fetch = 1; fetch <= ebaysignin_detail::kCookieFetches; ++fetch) {
            webStatus(QStringLiteral("Initializing eBay Cookie..."));
            doevents();
            const QString raw =
                inetGetText(ebaysignin_detail::inet1(), sitefix(getebayvar(QStringLiteral("signinurl"), 1)));
            TroubleshootingDump(QStringLiteral("signincookie.htm"), raw);
            if (pagecarries(normalizehtml(raw), getebayvar(QStringLiteral("signin_good"), 1)))
                return true;
        }
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const TransferError& e) {
        // A cookie page that did not answer within the time-out is not asked again by the attempts
        // after: the seller waits one time-out, not one for each attempt, and the sign-in fails.
        if (e.number() == kTransferTimedOut)
            throw;
        return false;
    } catch (const std::exception&) {
        return false;
    }
    return false;
}

bool tokensignin(const QString& page)
{
    using namespace ebaysignin_detail;
    try {
        const QString token = parsepagevalue(page, QStringLiteral("tokenstring"));
        const QByteArray picture = inetGetBytes(inet1(), sitefix(getebayvar(QStringLiteral("tokensignin"), 1) + token));
        const QString file = troubleshootingPath(QStringLiteral("token.jpg"));
        QFile::remove(file);
        TroubleshootingDumpBytes(QStringLiteral("token.jpg"), picture);

        QString typed;
        if (!hooks().web.typeimagecode(file, typed))
            return false;
        QString address = fillsignin(getebayvar(QStringLiteral("tokensignin"), 2));
        address.replace(QStringLiteral("[TOKEN]"), token);
        address.replace(QStringLiteral("[TOKENTEXT]"), typed);
        const QString raw = credentialGet(sitefix(address), QStringLiteral("tokensignin"), 2);
        TroubleshootingDump(QStringLiteral("tokensigninresult.htm"), raw);
        return pagecarries(normalizehtml(raw), getebayvar(QStringLiteral("signin_good"), 2));
    } catch (const CredentialRefused&) {
        throw;   // the sign-in hands on why
    } catch (const std::exception&) {
        return false;
    }
}

bool ebaysignin(std::optional<Failure>& told)
{
    using namespace ebaysignin_detail;
    told.reset();
    try {
        if (!checkebaytime())
            return false;
        if (std::optional<Failure> update = checkforupdate()) {
            told = std::move(update);
            return false;
        }
        if (settings().ebayvarsstamp.isEmpty() && !downloadebayvars())
            return false;
        for (int attempt = 1;; ++attempt) {
            initebaycookie();
            webProgressStart();
            webStatus(QStringLiteral("Signing in to eBay..."));
            doevents();
            const QString raw = credentialGet(sitefix(fillsignin(getebayvar(QStringLiteral("signinurl"), 2))),
                                              QStringLiteral("signinurl"), 2);
            TroubleshootingDump(QStringLiteral("signinresult.htm"), raw);
            const QString page = normalizehtml(raw);
            if (pagecarries(page, getebayvar(QStringLiteral("signinurl"), 4))) {
                webProgress(0);
                told = Failure::inMessageBox(QStringLiteral("eBay is Down for Maintenance"),
                                             QStringLiteral("eBay Unavailable"));
                return false;
            }
            if (pagecarries(page, getebayvar(QStringLiteral("signin_good"), 3))) {
                if (attempt >= kAttempts) {
                    webOpenVendorPage(QStringLiteral("/Help/cookie.htm"));
                    webStatus(QString());
                    return false;
                }
                continue;
            }
            if (pagecarries(page, getebayvar(QStringLiteral("signin_good"), 2))
                || pagecarries(page, getebayvar(QStringLiteral("signin_good"), 5))) {
                webStatus(QString());
                return true;
            }
            if (pagecarries(page, getebayvar(QStringLiteral("signin_good"), 4))) {
                const bool result = tokensignin(page);
                webStatus(QString());
                return result;
            }
            if (pagecarries(page, getebayvar(QStringLiteral("signinurl"), 3))) {
                // The seller may correct the user ID and password; the next attempt uses them.
                hooks().web.showuseridform(QStringLiteral("eBay Says Password Invalid"));
                if (webg().programending)
                    return false;
                if (attempt < kAttempts)
                    continue;
            }
            if (attempt >= kAttempts) {
                webOpenVendorPage(QStringLiteral("/Help/signinproblems.htm"));
                return false;
            }
            webStatus(QStringLiteral("Signin Attempt Failed. Retrying..."));
            doevents();
        }
    } catch (const EbayVarsStop&) {
        // The seller was told what the table lacks; the operation ends here.
        webStatus(QString());
        webProgress(0);
        return false;
    } catch (const CredentialRefused& e) {
        webStatus(QString());
        webProgress(0);
        told = e.told();
        return false;
    } catch (const std::exception&) {
        // A request refused for what it carries was told by the transfer layer.
        webStatus(QStringLiteral("eBay Signin Failed"));
        return false;
    }
}

bool ebaysignin()
{
    std::optional<Failure> told;
    const bool signedin = ebaysignin(told);
    // Shown here for the commands of the other folders that call this form; a command that takes
    // `told` shows it itself, once.
    if (told) {
        msgbox(told->shownText(), MsgButtons::OkOnly, told->title, told->icon);
        // The update notice leads to the update page, opened once the notice was read.
        if (told->offer == Failure::Offer::OpenPage)
            shellx(told->page, QStringLiteral("open"));
    }
    return signedin;
}

void getebaypass()
{
    try {
        webStatus(QStringLiteral("Getting eBay Pass.."));
        // This address is used as the table gives it (no site swap).
        const QString page = normalizehtml(bm::credentialGet(ebaysignin_detail::inet1(),
            fillsignin(getebayvar(QStringLiteral("getebaypass_url"), 1)), QStringLiteral("getebaypass_url"), 1));
        QString pass = parsepagevalue(page, QStringLiteral("getebaypass"));
        const bool cut = !pass.isEmpty();
        pass.chop(1);
        // The pass signs in like the password: never in a file or a log, never off the credential list.
        if (!pass.isEmpty())
            registerCredential(pass);
        TroubleshootingDump(QStringLiteral("ebaypass.htm"), page);
        if (!cut)
            throw std::runtime_error("no pass on the page");
        webg().ebaypass = pass;
        webStatus(QString());
    } catch (const EbayVarsStop&) {
        webg().ebaypass = QStringLiteral("problem");
        webStatus(QString());
    } catch (const std::exception&) {
        webStatus(QStringLiteral("Error Getting eBay Pass"));
        webg().ebaypass = QStringLiteral("problem");
    }
}

bool signinaccountstatus(std::optional<Failure>& told)
{
    // The account page's answer of an earlier sign-in would be taken for this one's.
    QFile::remove(troubleshootingPath(QStringLiteral("accountstatus_signinresult.htm")));
    if (!ebaysignin(told))
        return false;
    const auto unread = [&told](int number, const QString& reason) {
        told = Failure::inMessageBox(QStringLiteral("Couldn't Signin for Account Status Information\r\nError #%1 | %2")
                                         .arg(number)
                                         .arg(reason),
                                     QStringLiteral("Account Status Signin Failed"));
        return false;
    };
    try {
        inetGetText(ebaysignin_detail::inet1(), sitefix(getebayvar(QStringLiteral("signinurl"), 1)));
        const QString raw =
            ebaysignin_detail::credentialGet(sitefix(fillsignin(getebayvar(QStringLiteral("accountstatus_signin"), 1))),
                                             QStringLiteral("accountstatus_signin"), 1);
        TroubleshootingDump(QStringLiteral("accountstatus_signinresult.htm"), raw);
        return pagecarries(raw, getebayvar(QStringLiteral("accountstatus_signin"), 2));
    } catch (const EbayVarsStop&) {
        return false;
    } catch (const CredentialRefused& e) {
        told = e.told();
        return false;
    } catch (const TransferError& e) {
        // A request refused for what it carries was told by the transfer layer, and opened no page.
        if (e.number() == kTransferRefused)
            return false;
        return unread(e.number(), e.description());
    } catch (const std::exception& e) {
        return unread(kTransferFailed, QString::fromUtf8(e.what()));
    }
}

bool adultsignin()
{
    if (settings().adultsigninenabled == 0)
        return false;
    try {
        getebaypass();
        webStatus(QStringLiteral("Signing in for Adult Items..."));
        QString address = getebayvar(QStringLiteral("adultsignin_url"), 1);
        address.replace(QStringLiteral("[USERID]"), urlencode(settings().ebayuserid));
        address.replace(QStringLiteral("[PASS]"), webg().ebaypass);
        const QString raw = bm::credentialGet(ebaysignin_detail::inet1(), sitefix(address), QStringLiteral("adultsignin_url"), 1);
        TroubleshootingDump(QStringLiteral("adultsignin.htm"), raw);
        if (pagecarries(raw, getebayvar(QStringLiteral("adultsignin_url"), 2)))
            return true;
        webStatus(QStringLiteral("Couldn't Signin for Adult Items"));
        doevents();
        return false;
    } catch (const EbayVarsStop&) {
        webStatus(QString());
        return false;
    } catch (const CredentialRefused&) {
        webStatus(QString());
        return false;
    } catch (const std::exception&) {
        webStatus(QStringLiteral("Error Logging in for Adult Items"));
        return false;
    }
}

} // namespace bm
