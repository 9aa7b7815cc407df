/*
 * Signs in to PayPal and fetches buyers' shipping addresses from it. A PayPal look-up asks for the
 * address page first and signs in only when the log-in page comes back, so a session still open is
 * used as it is. The look-up for an eBay item signs in to eBay, finds the PayPal transaction id on
 * a checkout page or in the purchase table, and hands that id to the PayPal look-up. PayPal's
 * pages come through Inet9, eBay's through Inet1. The reason for a stopped sign-in travels up in
 * `told`, while a failed transfer ends as an empty address.
 */
#include "paypal/paypalsignin.h"

#include "core/curitem.h"
#include "core/settings.h"
#include "paypal/paymentparse.h"
#include "platform/desktop.h"
#include "platform/escapes.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/siteaddresses.h"
#include "web/webhooks.h"

#include <QUrl>

#include <exception>

namespace bm {

namespace paypalsignin_detail {

// How often one address page is asked for: once at first, and once more after a sign-in that
// succeeded. The limit keeps a session that PayPal does not hold on to from looping for ever.
constexpr int kAddressAttempts = 2;

// The sign-in address carries the password: refused when it would leave the credential list.
PayPalSignIn checksigninaddress(const QString& address)
{
    const QUrl url(address);
    if (credentialhostallowed(url))
        return {PayPalSignIn::Outcome::SignedIn, QString()};
    // Only the host goes into the result, because it is shown to the seller and the whole address
    // holds the password. An address without a host gets words that still fit signinmessage's
    // sentence.
    const QString host = url.host().isEmpty() ? QStringLiteral("an address without a host") : url.host();
    return {PayPalSignIn::Outcome::Refused, host};
}

// A page of an item's sale on eBay (its checkout page, its purchase table), normalised.
QString ebaypage(const QString& address)
{
    const QString raw = inetGetText(*getnetform().Inet1, sitefix(address));
    webProgress(0);
    webStatus(QString());
    return normalizehtml(raw);
}

// Both values are URL-encoded, so a character such as & in them cannot change the query they are
// put into.
QString checkoutaddress(const QString& itemnumber, const QString& transid)
{
    QString address = getebayvar(QStringLiteral("store_additional_url"), 1);
    address.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(itemnumber));
    address.replace(QStringLiteral("[TRANSID]"), urlencode(transid));
    return address;
}

// The option must be exactly 1 here, while getpaypaladdress itself declines only on 0. An empty id
// asks PayPal nothing.
QString addressofpaypalid(const QString& paypalid, std::optional<Failure>& told)
{
    return settings().paypalgetaddress == 1 && !paypalid.isEmpty() ? getpaypaladdress(paypalid, told) : QString();
}

} // namespace paypalsignin_detail

namespace psd = paypalsignin_detail;

PayPalSignInMessage signinmessage(const PayPalSignIn& signin)
{
    // SignedIn leaves the switch with Failed and would get the failure text, so this is to be
    // asked only about a sign-in that did not succeed.
    switch (signin.outcome) {
    case PayPalSignIn::Outcome::Refused:
        return {QStringLiteral("Sign-in Stopped"),
                QStringLiteral("The sign-in was stopped: the address of \"paypal_signin\" (column 1) in the eBay "
                               "variables table would send your PayPal password to %1, which is not a secure (https) "
                               "address of a site on the credential list.")
                    .arg(signin.refusedhost)};
    case PayPalSignIn::Outcome::Maintenance:
        return {QStringLiteral("PayPal Login Failed"), QStringLiteral("PayPal is Down for Maintenance")};
    case PayPalSignIn::Outcome::SignedIn:
    case PayPalSignIn::Outcome::Failed:
        break;
    }
    return {QStringLiteral("Login Failed"), QStringLiteral("Couldn't login to PayPal")};
}

PayPalSignIn signintopaypal()
{
    // A default PayPalSignIn has the outcome Failed, so this is the answer wherever success was
    // not shown.
    const PayPalSignIn failed;
    try {
        webProgressStart();
        const Settings& s = settings();
        if (s.paypalemail.isEmpty() || s.paypalpassword.isEmpty())
            return failed;
        webStatus(QStringLiteral("Signing in to PayPal"));
        QString address = getebayvar(QStringLiteral("paypal_signin"), 1);
        address.replace(QStringLiteral("[EMAIL]"), urlencode(s.paypalemail));
        address.replace(QStringLiteral("[PASSWORD]"), urlencode(s.paypalpassword));
        // The check comes after the placeholders are filled, so it judges the very address that
        // would be sent, and before the transfer, so a refused address sends nothing.
        if (const PayPalSignIn refused = psd::checksigninaddress(address); !refused.signedin()) {
            webStatus(QString());
            return refused;
        }
        const QString raw = inetGetText(*getnetform().Inet9, address);
        webStatus(QString());
        TroubleshootingDump(QStringLiteral("PayPal_Signin.htm"), raw);
        const QString page = normalizehtml(raw);
        // The maintenance text is column 2 of the variable whose column 1 is the address. Success
        // needs PayPal's own marker in the page: a page with neither counts as a failed sign-in.
        if (pagecarries(page, getebayvar(QStringLiteral("paypal_signin"), 2)))
            return {PayPalSignIn::Outcome::Maintenance, QString()};
        if (page.contains(QLatin1String("_login-done")))
            return {PayPalSignIn::Outcome::SignedIn, QString()};
        return failed;
    } catch (const std::exception&) {
        // A transfer that failed, a key the table lacks (told by the table): not signed in.
        webStatus(QString());
        return failed;
    }
}

bool paypalsignin(std::optional<Failure>& told)
{
    const PayPalSignIn signin = signintopaypal();
    // `told` is written for these two outcomes only; otherwise it keeps whatever the caller had in
    // it.
    if (signin.outcome == PayPalSignIn::Outcome::Refused || signin.outcome == PayPalSignIn::Outcome::Maintenance) {
        const PayPalSignInMessage message = signinmessage(signin);
        told = Failure::inMessageBox(message.text, message.title);
    }
    return signin.signedin();
}

QString getpaypaladdress(const QString& transid, std::optional<Failure>& told)
{
    if (settings().paypalgetaddress == 0)
        return QString();
    try {
        // A buyer's address is asked only of PayPal's secure site (or the simulator on this computer).
        const QString site = paypalsite();
        const QUrl siteUrl(site);
        if (siteUrl.scheme() != QLatin1String("https") && !isLoopbackAddress(siteUrl))
            return QString();
        QString page;
        // The loop leaves by a break with a page to parse or by the return. If attempt 1 meets the
        // log-in page and the sign-in succeeds, attempt 2 asks again; should that bring the log-in
        // page too, 2 >= 2 gives up after its sign-in.
        for (int attempt = 1;; ++attempt) {
            webStatus(QStringLiteral("Retrieving Buyer's Address from PayPal"));
            page = normalizehtml(inetGetText(*getnetform().Inet9, site + QStringLiteral("/sold/id=") + urlencode(transid)));
            TroubleshootingDump(QStringLiteral("PayPal_Address.htm"), page);
            if (!page.contains(QLatin1String("Member Log In")))
                break;
            if (!paypalsignin(told))
                break;
            if (attempt >= psd::kAddressAttempts)
                return QString();
        }
        return tidyaddresslines(parsepagevalue(page, QStringLiteral("paypaladdress")), false, true);
    } catch (const std::exception&) {
        return QString();
    }
}

QString getitempaypaladdress(const QString& userid, const QString& itemnumber, const QString& storeflag,
                             std::optional<Failure>& told)
{
    CurItem& item = curitem();
    // The shared item is emptied before anything is read, so no id of an earlier item survives a
    // look-up that finds nothing. The parameters are references: passing fields of curitem()
    // itself would empty them here.
    resetCurItem();
    item.transid = QStringLiteral("0");
    item.itemnumber = itemnumber;
    try {
        webStatus(QStringLiteral("Retrieving PayPal Transaction ID for Item # ") + itemnumber);
        // eBay's own reason (down for maintenance) is the caller's one box: no page is read after it.
        if (!ebaysignin(told) && told)
            return QString();
        // With an empty flag the user ID is compared with nothing: the checkout page is asked with
        // the transaction id "0", and the PayPal id is read straight from it.
        if (storeflag.isEmpty()) {
            const QString page = psd::ebaypage(psd::checkoutaddress(itemnumber, item.transid));
            item.paypalid = parsepagevalue(page, QStringLiteral("paypaltransid"));
            return psd::addressofpaypalid(item.paypalid, told);
        }
        QString pageurl = getebayvar(QStringLiteral("pageurl"), 2);
        pageurl.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(itemnumber));
        QString buyers = parsepagevalue(psd::ebaypage(pageurl), QStringLiteral("store_trimbuyers"));
        if (buyers.isEmpty())
            return QString();
        // `buyers` is the part of the table not yet looked at. Each round parses its first row
        // and, when that is another buyer's, cuts the text off behind it.
        for (;;) {
            const QString row = parsepagevalue(buyers, QStringLiteral("store_parseitem"));
            item.userid = parsepagevalue(row, QStringLiteral("store_userid"));
            item.paypalid = parsepagevalue(row, QStringLiteral("store_paypalid"));
            item.transid = parsepagevalue(row, QStringLiteral("store_transid"));
            // The option is tested with each row, so when it is not 1 no row matches and the walk
            // ends empty at the table's end.
            if (userid == item.userid && settings().paypalgetaddress == 1) {
                if (!item.paypalid.isEmpty())
                    return getpaypaladdress(item.paypalid, told);
                if (item.transid.isEmpty())
                    return QString();
                // The buyer's own checkout page names the PayPal transaction; without one the buyer's
                // address is not to be had, and no other buyer's row is looked at.
                const QString checkout = psd::ebaypage(psd::checkoutaddress(item.itemnumber, item.transid));
                TroubleshootingDump(QStringLiteral("getpaypaladdress2.htm"), checkout);
                item.paypalid = parsepagevalue(checkout, QStringLiteral("paypaltransid"));
                return psd::addressofpaypalid(item.paypalid, told);
            }
            // An empty row is tested by itself because indexOf finds an empty text at 0, which
            // would look like a match. A row not found word for word in `buyers` gives no place to
            // go on from.
            const qsizetype at = row.isEmpty() ? -1 : buyers.indexOf(row);
            if (item.userid.isEmpty() || at < 0)
                return QString();
            // A row of 40 characters found at 10 leaves the text from 50 on. As the row is not
            // empty, the rest shrinks each round and the loop must end.
            buyers = buyers.mid(at + row.size());
            item.paypalid.clear();
            item.userid.clear();
            item.transid.clear();
        }
    } catch (const std::exception&) {
        return QString();
    }
}

} // namespace bm
