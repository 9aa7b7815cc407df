#include "web/checkout.h"

#include "core/buyerflags.h"
#include "core/curitem.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordtotals.h"
#include "core/settings.h"
#include "platform/escapes.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebaytime.h"
#include "web/ebayvars.h"
#include "web/itempage.h"
#include "web/netform.h"
#include "web/pagereads.h"
#include "web/pagetext.h"
#include "web/webhooks.h"

#include <QRegularExpression>

#include <optional>
#include <utility>

namespace bm {
namespace checkout_detail {

const QString kCrLf = QStringLiteral("\r\n");

// "######.00": the money value of a page, ".00" for nothing.
QString chargeOf(const QString& page, const QString& key)
{
    return formatmoney(parsepagevalue(page, key, false, true));
}

QStringList textList(const QString& key)
{
    QStringList list;
    getebayvarlist(list, key);
    return list.mid(0, 4);
}

// Whether the sale in curitem is one of several of its item (a SalesOfOneItem lives).
bool& amongSeveral()
{
    static bool several = false;
    return several;
}

// Whether eBay hid the buyer's name where the sale was listed: the seller's list shows "(Private)",
// a page "Private" (and a bidder without any name is kept as "private").
bool isHiddenBuyer(const QString& userid)
{
    const QString name = userid.trimmed();
    return name.compare(QLatin1String("(Private)"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("Private"), Qt::CaseInsensitive) == 0;
}

// The member a hidden buyer is, as the item page names them beside the word "Private"; "" when the
// page names nobody, nothing when the page could not be read (it is noted as unread then).
std::optional<QString> hiddenBuyerName(const QString& itemnumber)
{
    bool timedOut = false;
    for (int attempt = 1; attempt <= 2 && !timedOut && itempagesanswer(ItemPageKind::ItemPage); ++attempt) {
        try {
            webStatus(QStringLiteral("Accessing Item #") + itemnumber);
            const QString page = fetchebaypage(getebayvar(QStringLiteral("pageurl"), 1) + urlencode(itemnumber),
                                               QStringLiteral("auctionpage.htm"));
            if (!pageiswhole(page) || parsepagevalue(page, QStringLiteral("description")).isEmpty())
                continue;
            const QString bidder = parsepagevalue(parsepagevalue(page, QStringLiteral("parsebidder")), QStringLiteral("userid"));
            return isHiddenBuyer(bidder) ? parsepagevalue(page, QStringLiteral("userid_private")).trimmed() : QString();
        } catch (const EbayVarsStop&) {
            throw;
        } catch (const TransferError& e) {
            getnetform().Inet1->Cancel();
            timedOut = e.number() == kTransferTimedOut;
        } catch (const std::exception&) {
        }
    }
    noteunreaditempage(ItemPageKind::ItemPage, itemnumber, QString(), timedOut);
    return std::nullopt;
}

} // namespace checkout_detail

namespace cod = checkout_detail;

SalesOfOneItem::SalesOfOneItem()
    : m_before(std::exchange(cod::amongSeveral(), true))
{
}

SalesOfOneItem::~SalesOfOneItem()
{
    cod::amongSeveral() = m_before;
}

namespace checkout_detail {

// The page's buyer check and read; `buyerName` is the member the page must name.
CheckoutRead readpage(QString& buyerName)
{
    CurItem& item = curitem();
    Settings& set = settings();
    if (set.autocheckout == 1 && amongSeveral() && item.transid.trimmed().isEmpty()) {
        // Asked for by the item number alone, eBay shows no checkout or another buyer's: the sale
        // waits for its charges until a page lists its transaction.
        noteunreaditempage(ItemPageKind::UnlistedTransaction, item.itemnumber, item.userid);
        leaveforthenextrefresh(item.itemnumber);
        return CheckoutRead::Unread;
    }
    // The buyer the page must name: a buyer hidden where the sale was listed is checked against
    // the member the item page names, never against the word "Private".
    buyerName = item.userid;
    if (set.autocheckout == 1 && isHiddenBuyer(item.userid)) {
        const std::optional<QString> named = hiddenBuyerName(item.itemnumber);
        if (!named) {
            webStatus(QString());
            leaveforthenextrefresh(item.itemnumber);
            return CheckoutRead::Unread;
        }
        buyerName = *named;
    }
    QString page;
    bool timedOut = false;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (set.autocheckout != 1) {
            page.clear();
            break;
        }
        // A checkout page that once did not answer within the time-out is not asked again.
        if (timedOut || !itempagesanswer(ItemPageKind::Checkout))
            break;
        webStatus(QStringLiteral("Retrieving Checkout Details..."));
        try {
            QString address = getebayvar(QStringLiteral("store_additional_url"), 1);
            address.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(item.itemnumber));
            address.replace(QStringLiteral("[TRANSID]"), urlencode(item.transid));
            page = normalizehtml(inetGetText(*getnetform().Inet1, sitefix(address)));
            TroubleshootingDump(QStringLiteral("checkoutdetails.htm"), page);
            const QString signInMark = getebayvar(QStringLiteral("store_additional_url"), 3);
            if (!signInMark.isEmpty() && page.contains(signInMark)) {
                // The session was lost: back to the regular site, sign in again and start over.
                setSetting(&Settings::ebayserver, QString());
                page.clear();
                if (!checkebaytime() || !ebaysignin())
                    break;
                continue;
            }
            // A page cut short, garbage or eBay's maintenance notice tells nothing of the sale's
            // charges: read as a page on which the buyer cannot be found, it would leave the sale with
            // the default charges.
            const QString maintenance = getebayvar(QStringLiteral("signinurl"), 4);
            if (!pageiswhole(page) || (!maintenance.isEmpty() && page.contains(maintenance))) {
                page.clear();
                continue;
            }
            page = normalizehtml(page);
            const QString buyer = parsepagevalue(page, QStringLiteral("store_additional_buyer"));
            // Charges are the buyer's own: nothing is taken from another buyer's page, whose
            // caller decides what the sale goes on with.
            // eBay's user IDs know no letter case: a page may write the buyer's in other letters.
            const bool buyersOwn = buyer.compare(buyerName, Qt::CaseInsensitive) == 0;
            if (!buyer.isEmpty() && !buyersOwn) {
                webStatus(QStringLiteral("eBay Error"));
                return CheckoutRead::OtherMember;
            }
            // A checkout page that names no buyer: the buyer has not gone through checkout and chose
            // no charges, so the sale goes on with what it holds (the defaults).
            // The buyer's records still show what the address book holds of the buyer, as every
            // other read of the buyer's sales leaves them.
            if (!buyersOwn) {
                webStatus(QStringLiteral("eBay Error"));
                refreshbuyerflags(buyerName, lookUpBuyerFlags(buyerName));
                return CheckoutRead::Read;
            }
            item.shipping = chargeOf(page, QStringLiteral("store_additional_shipping"));
            item.insurance = chargeOf(page, QStringLiteral("store_additional_insurance"));
            if (set.noinsurancecheckout == 1)
                item.insurance.clear();
            item.salestax = chargeOf(page, QStringLiteral("store_additional_tax"));
            const QString paypalid = parsepagevalue(page, QStringLiteral("paypaltransid"));
            item.zip = parsepagevalue(page, QStringLiteral("store_additional_zip"));
            if (!paypalid.isEmpty())
                item.paypalid = paypalid;
            break;
        } catch (const EbayVarsStop&) {
            throw;
        } catch (const TransferError& e) {
            getnetform().Inet1->Cancel();
            page.clear();
            timedOut = e.number() == kTransferTimedOut;
        }
    }
    if (set.autocheckout == 1 && page.isEmpty()) {
        webStatus(QString());
        noteunreaditempage(ItemPageKind::Checkout, item.itemnumber, item.userid, timedOut);
        leaveforthenextrefresh(item.itemnumber);
        return CheckoutRead::Unread;
    }
    QString address = page.isEmpty() ? QString() : parsepagevalue(page, QStringLiteral("store_additional_address"));
    address = cleanaddress(address);
    if (address.toUpper().contains(QLatin1String("SELLER'S ADDRESS")))
        address.clear();
    // A page of the buyer alone writes the name where the address would be: one line tells nowhere
    // to ship, and once stored it would stand as the buyer's address, never replaced by a real one.
    if (!address.trimmed().contains(QLatin1Char('\n')))
        address.clear();
    if (!item.paypalid.isEmpty() && set.paypalgetaddress == 1) {
        const QString fromPayPal = hooks().paypal.getpaypaladdress(item.paypalid);
        if (!fromPayPal.isEmpty())
            address = fromPayPal;
    }
    // A hidden buyer's address is kept under the member's own name: under "(Private)" every hidden
    // buyer would share the first one's.
    BuyerRecordFlags flags = lookUpBuyerFlags(buyerName);
    if (!address.isEmpty() && flags.address.isEmpty())
        flags.address = hooks().buyers.addressmagic(buyerName, address, true);
    if (!flags.address.isEmpty())
        item.zip.clear();
    refreshbuyerflags(buyerName, flags);
    webStatus(QString());
    return CheckoutRead::Read;
}

} // namespace checkout_detail

CheckoutRead readcheckoutdetails()
{
    QString buyerName;
    return cod::readpage(buyerName);
}

bool getcheckoutdetails()
{
    QString buyerName;
    const CheckoutRead read = cod::readpage(buyerName);
    // A sale whose page was not read still shows what the address book holds of its buyer, as its
    // buyer's other records do; the next refresh would otherwise change the record for nothing.
    const CurItem& sold = curitem();
    const QString buyer = !buyerName.isEmpty() ? buyerName : cod::isHiddenBuyer(sold.userid) ? QString() : sold.userid;
    if (read != CheckoutRead::Read && !buyer.trimmed().isEmpty())
        refreshbuyerflags(buyer, lookUpBuyerFlags(buyer));
    if (read == CheckoutRead::OtherMember) {
        // Such a page tells nothing of this sale: its charges stay as they are and the item is read
        // again at the next refresh.
        const CurItem& item = curitem();
        noteunreaditempage(ItemPageKind::Checkout, item.itemnumber, buyerName.isEmpty() ? item.userid : buyerName);
        leaveforthenextrefresh(item.itemnumber);
    }
    return read == CheckoutRead::Read;
}

void refreshbuyerflags(const QString& userid, const BuyerRecordFlags& flags)
{
    BuyersHooks& buyers = hooks().buyers;
    buyers.applyaddress(userid, flags.address);
    buyers.applyusernotes(userid, flags.notes);
    buyers.applycreditcard(userid, flags.card);
}

bool autocheckoutdetails(int& row)
{
    const CurItem& item = curitem();
    if (settings().autocheckout == 0 || item.store == QLatin1String("1") || item.dutch == QLatin1String("1")
        || item.itemnumber.isEmpty() || item.itemnumber.contains(QLatin1String("BV")))
        return true;
    if (!getcheckoutdetails())
        return false;
    applydefaultcharges(row);
    return true;
}

QString cleanaddress(QString& address)
{
    try {
        QString text = address;
        for (const QString& remove : cod::textList(QStringLiteral("cleanaddress"))) {
            if (remove.isEmpty())
                break;
            text.remove(remove);
        }
        const qsizetype font = text.indexOf(QLatin1String("</FONT>"));
        if (font >= 0)
            text.truncate(font);
        for (const QString& unusable : cod::textList(QStringLiteral("store_additional_cleanaddress"))) {
            if (unusable.isEmpty())
                break;
            if (text.contains(unusable))
                return QString();
        }
        // The country is a word of its own: the letters inside a name, a street or a city
        // ("SUSAN", "JERUSALEM", "BUSAN") are none, and cutting there would lose the address.
        static const QRegularExpression usa(QStringLiteral("(?<![\\p{L}\\p{N}])USA(?![\\p{L}\\p{N}])"));
        static const QRegularExpression unitedStates(
            QStringLiteral("(?<![\\p{L}\\p{N}])UNITED STATES(?![\\p{L}\\p{N}])"),
            QRegularExpression::CaseInsensitiveOption);
        bool us = false;
        for (const QRegularExpression* country : {&usa, &unitedStates}) {
            const QRegularExpressionMatch found = country->match(text);
            if (found.hasMatch()) {
                us = true;
                text.truncate(found.capturedStart());
            }
        }
        static const std::pair<const char*, const char*> kLineSteps[] = {
            {" , USA<BR>", "\r\n"},
            {" ,  USA<BR>", "\r\n"},
            {"<BR><BR>", "<BR>"},
            {"<BR>", "\r\n"},
        };
        static const std::pair<const char*, const char*> kTagSteps[] = {
            {"<B>", ""},
            {"</B>", ""},
            {"<BR>", ""},
            {"</BR>", ""},
        };
        for (const auto& [find, by] : kLineSteps)
            text.replace(QLatin1String(find), QLatin1String(by));
        text.remove(usa);
        for (const auto& [find, by] : kTagSteps)
            text.replace(QLatin1String(find), QLatin1String(by));
        text.replace(QChar(160), QLatin1Char(' '));
        text.replace(QStringLiteral(", \r\n"), cod::kCrLf);
        while (text.startsWith(QLatin1Char(' ')))
            text.remove(0, 1);
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        if (text.startsWith(QLatin1Char('\r')))
            text.remove(0, 2);
        return us ? formatusaddress(text) : text;
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception&) {
        return QString();
    }
}

QString formatusaddress(const QString& address)
{
    QStringList lines;
    QString rest = address;
    for (qsizetype at = rest.indexOf(cod::kCrLf); at >= 0 && lines.size() < 6; at = rest.indexOf(cod::kCrLf)) {
        lines.append(rest.left(at).trimmed());
        rest = rest.mid(at + 2);
    }
    if (lines.size() != 3)
        return address;
    QString third = lines.at(2);
    if (!third.contains(QLatin1Char(','))) {
        qsizetype blank = third.lastIndexOf(QLatin1Char(' '));
        if (blank < 0)
            return address;
        const qsizetype second = blank > 0 ? third.lastIndexOf(QLatin1Char(' '), blank - 1) : -1;
        if (second >= 0)
            blank = second;
        third = propercase(third.left(blank)) + QLatin1Char(',') + third.mid(blank);
    }
    return propercase(lines.at(0)) + cod::kCrLf + propercase(lines.at(1)) + cod::kCrLf + third.toUpper() + cod::kCrLf;
}

} // namespace bm
