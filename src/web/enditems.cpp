#include "web/enditems.h"

#include "core/busyscope.h"
#include "core/curitem.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordtotals.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagecells.h"
#include "web/pagesafety.h"
#include "web/pagetext.h"
#include "web/storewinners.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <exception>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace bm {

namespace enditems_detail {

Transfer& inet9()
{
    return *getnetform().Inet9;
}

QString credentialGet(const QString& address, const QString& key, int col)
{
    return bm::credentialGet(inet9(), address, key, col);
}

// A sign-in that failed ends the command with what it wrote in the status line (its own failure
// text, or the general sign-in's), and without a stop request left for the next operation.
void keepstatus(BusyScope& busy)
{
    busy.setExitStatusText(windowstate().status.text());
    g().dialogcancelled = false;
}

// Stop pressed while the command ran: no further request is sent.
bool stoprequested()
{
    return g().dialogcancelled;
}

// A record of a sale made (a buyer, ended sold): a store or multi-quantity item's sale keeps its
// buyer and price when the listing itself ends.
bool recordsasale(int row)
{
    const Grid& from = fromgrid();
    return !from.text(row, col::UserID).trimmed().isEmpty() && from.text(row, col::ES).trimmed() == QLatin1String("3");
}

void clearbuyercells(int row)
{
    setrecordcells(fromgrid(), row,
                   {{col::UserID, QString()},
                    {col::CurrentBid, QStringLiteral(".00")},
                    {col::Rating, QString()},
                    {col::CCR, QString()},
                    {col::UNR, QString()},
                    {col::AR, QString()},
                    {col::Email, QString()}});
}

// The item's address: the seller's user ID and the item (and, for ending, the pass) filled in.
QString itemaddress(QString address, const QString& itemnumber)
{
    address.replace(QStringLiteral("[USERID]"), urlencode(settings().ebayuserid));
    address.replace(QStringLiteral("[PASS]"), webg().ebaypass);
    address.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(itemnumber));
    return address;
}

// The sign-in of a conversation of its own (`urlkey`): its page before the sign-in (the reply is not
// used), then its sign-in address with the user ID and password, dumped. Answers the page as
// received, the status text cleared.
QString conversationsignin(const QString& urlkey, const QString& status, const QString& dump)
{
    webStatus(status);
    inetGetText(inet9(), sitefix(getebayvar(urlkey, 1)));
    const QString raw = credentialGet(sitefix(fillsignin(getebayvar(urlkey, 2))), urlkey, 2);
    TroubleshootingDump(dump, raw);
    webStatus(QString());
    return raw;
}

// One item's end; a destination off the credential list (CredentialRefused) goes to the caller,
// which stops, since every later item would be refused the same way.
bool enditemrequests(const QString& itemnumber)
{
    try {
        webStatus(QStringLiteral("Ending Item #") + itemnumber);
        const QString first = credentialGet(sitefix(itemaddress(getebayvar(QStringLiteral("endauction_url"), 3), itemnumber)),
                                            QStringLiteral("endauction_url"), 3);
        TroubleshootingDump(QStringLiteral("endauction1.htm"), first);
        const QString raw = credentialGet(sitefix(itemaddress(getebayvar(QStringLiteral("endauction_url"), 4), itemnumber)),
                                          QStringLiteral("endauction_url"), 4);
        TroubleshootingDump(QStringLiteral("endauction2.htm"), raw);
        const bool ended = pagecarries(normalizehtml(raw), getebayvar(QStringLiteral("endauction_good"), 2));
        webStatus(QString());
        return ended;
    } catch (const CredentialRefused&) {
        webStatus(QString());
        throw;
    } catch (const std::exception&) {
        webStatus(QString());
        return false;
    }
}

// The end state of a record whose item eBay ended, at `now` (eBay's clock). False for a record the
// end leaves as it was.
bool markended(int row, const QString& now)
{
    // A sale already made is not undone by ending the listing.
    if (recordsasale(row))
        return false;
    clearbuyercells(row);
    setrecordcells(fromgrid(), row,
                   {{col::ES, QStringLiteral("1")},
                    {col::Status, QStringLiteral("Ended Auction")},
                    {col::ManuallyAdded, QString()},
                    {col::AuctionEnd, now}});
    int recalc = row;
    recalcrow(recalc);
    return true;
}

// The command's count, once eBay took what it took. What eBay did stays done: a folder that could
// not record it is the one box, with the count after it, rather than a box of its own before the count.
Failure tallyTold(const std::optional<Failure>& unsaved, const QString& count, const QString& title)
{
    return unsaved ? unsaved->followedBy(count) : Failure::inMessageBox(count, title, MsgIcon::Information);
}

} // namespace enditems_detail

bool endauctionsignin()
{
    using namespace enditems_detail;
    try {
        const QString page = normalizehtml(conversationsignin(
            QStringLiteral("endauction_url"), QStringLiteral("Signing in to End Auctions..."), QStringLiteral("endauction_signin.htm")));
        return pagecarries(page, getebayvar(QStringLiteral("endauction_good"), 1));
    } catch (const std::exception&) {
        webStatus(QString());
        return false;
    }
}

bool endauction(const QString& itemnumber)
{
    try {
        return enditems_detail::enditemrequests(itemnumber);
    } catch (const CredentialRefused&) {
        return false;
    }
}

std::vector<int> selectedAuctionRows()
{
    if (!windowstate().workarea.shows(WorkAreaGrid::Folder))
        return {};
    const Grid& from = fromgrid();
    if (from.SelectedRows() == 0)
        return {};
    return from.selectionOrder();
}

std::vector<Failure> endAuctions(const std::vector<int>& rows)
{
    using namespace enditems_detail;
    std::vector<Failure> told;
    if (rows.empty())
        return told;
    const QString n = QString::number(rows.size());
    // The rows are held by position until the end: the tree, the grid and the other commands wait,
    // and Stop ends the loop before the next item.
    BusyScope busy;
    busy.setExitStatusText(QString());
    g().dialogcancelled = false;
    std::optional<Failure> signInTold;
    if (!ebaysignin(signInTold)) {
        keepstatus(busy);
        if (signInTold)
            told.push_back(std::move(*signInTold));
        return told;
    }
    if (!endauctionsignin()) {
        // The general sign-in went through and said nothing; without a word the seller would not
        // know that nothing was sent.
        webStatus(QStringLiteral("Error Signing in to End Auctions"));
        keepstatus(busy);
        return told;
    }
    // The end requests carry the day's pass: one left by an earlier fetch may be missing, failed or
    // another day's.
    getebaypass();
    loadendedgrid();
    Grid& from = fromgrid();
    int count = 0;
    // Each item is asked of eBay once, however many of its records are selected: its end time, or
    // nothing when eBay did not end it.
    std::map<QString, std::optional<QString>> ended;
    for (int row : rows) {
        const QString item = from.text(row, col::ItemNumber).trimmed();
        auto known = ended.find(item);
        if (known == ended.end()) {
            webStatus(QStringLiteral("Ending Item # ") + item);
            doevents();
            if (stoprequested())
                break;
            std::optional<QString> endedAt;
            try {
                if (enditemrequests(item))
                    endedAt = updateebayclock();
            } catch (const CredentialRefused&) {
                break;
            }
            known = ended.emplace(item, endedAt).first;
            if (endedAt) {
                CurItem& cur = curitem();
                cur.ended = true;
                cur.itemnumber = item;
                cur.enddate = *endedAt;
                noteendeditem();
            }
        }
        // Counted are the records the end changed: a selected sale of the item stays as it was.
        if (known->second && markended(row, *known->second))
            ++count;
    }
    g().dialogcancelled = false;
    webProgress(0);
    webStatus(QString());
    std::optional<Failure> unsaved;
    savefolder(g().currentfolderkey, unsaved);
    // The Ended list names the items just ended. Refused with the folder, it is the same refusal:
    // the folder's box says what was not saved.
    QString why;
    if (!saveendedgrid(&why) && !unsaved)
        unsaved = itemListsUnsaved({why});
    told.push_back(tallyTold(unsaved, QStringLiteral("Ended %1 of %2 Selected Auctions").arg(count).arg(n),
                           QStringLiteral("Ended Auction(s)")));
    return told;
}

bool cancelbidsignin()
{
    using namespace enditems_detail;
    try {
        const QString raw = conversationsignin(QStringLiteral("cancelbid_url"), QStringLiteral("Signing in to Cancel Bid..."),
                                               QStringLiteral("cancelbid_signin.htm"));
        webProgress(0);
        if (pagecarries(normalizehtml(raw), getebayvar(QStringLiteral("cancelbid_good"), 1)))
            return true;
        // eBay's answer, for the seller to read: a copy without its scripts.
        showreceivedpage(QStringLiteral("cancelbid_signin.htm"), raw);
        return false;
    } catch (const std::exception& e) {
        // A table without the key, or an address off the credential list, was told to the seller already.
        const bool told = dynamic_cast<const EbayVarsStop*>(&e) || dynamic_cast<const CredentialRefused*>(&e);
        webStatus(told ? QString() : QStringLiteral("Error Signing in to Cancel Bid"));
        webProgress(0);
        return false;
    }
}

bool cancelbid(const QString& itemnumber, const QString& buyerid, const QString& reason)
{
    using namespace enditems_detail;
    try {
        webStatus(QStringLiteral("Cancelling Bid for Item # ") + itemnumber);
        // The buyer's ID and the reason are encoded so that eBay receives them as typed, blanks and
        // reserved characters included.
        QString address = getebayvar(QStringLiteral("cancelbid_url"), 3);
        address.replace(QStringLiteral("[USERID]"), urlencode(settings().ebayuserid));
        address.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(itemnumber));
        address.replace(QStringLiteral("[BUYERID]"), urlencode(buyerid));
        address.replace(QStringLiteral("[REASON]"), urlencode(reason));
        const QString raw = inetGetText(inet9(), sitefix(address));
        TroubleshootingDump(QStringLiteral("cancelbid_result.htm"), raw);
        webStatus(QString());
        webProgress(0);
        if (pagecarries(normalizehtml(raw), getebayvar(QStringLiteral("cancelbid_good"), 2)))
            return true;
        showreceivedpage(QStringLiteral("cancelbid_result.htm"), raw);
        return false;
    } catch (const std::exception&) {
        webStatus(QString());
        webProgress(0);
        return false;
    }
}

std::vector<Failure> cancelBids(const std::vector<int>& rows, const QString& reason)
{
    using namespace enditems_detail;
    std::vector<Failure> told;
    // Blanks alone are no reason: the address carries the reason without its outer blanks.
    if (rows.empty() || reason.trimmed().isEmpty())
        return told;
    const QString n = QString::number(rows.size());
    // As for ending: the rows stay where they are until the end, and Stop ends the loop.
    BusyScope busy;
    busy.setExitStatusText(QString());
    g().dialogcancelled = false;
    try {
        std::optional<Failure> signInTold;
        if (!ebaysignin(signInTold) || !cancelbidsignin()) {
            keepstatus(busy);
            if (signInTold)
                told.push_back(std::move(*signInTold));
            return told;
        }
        Grid& from = fromgrid();
        int count = 0;
        // One request for each item and bidder, however many of their records are selected.
        std::map<std::pair<QString, QString>, bool> cancelled;
        for (int row : rows) {
            const QString item = from.text(row, col::ItemNumber).trimmed();
            const QString buyer = from.text(row, col::UserID).trimmed();
            auto known = cancelled.find({item, buyer.toLower()});
            if (known == cancelled.end()) {
                if (stoprequested())
                    break;
                known = cancelled.emplace(std::pair{item, buyer.toLower()}, cancelbid(item, buyer, reason)).first;
            }
            if (!known->second)
                continue;
            ++count;
            clearbuyercells(row);
            int recalc = row;
            recalcrow(recalc);
        }
        g().dialogcancelled = false;
        webStatus(QString());
        webProgress(0);
        std::optional<Failure> unsaved;
        savefolder(g().currentfolderkey, unsaved);
        told.push_back(tallyTold(unsaved, QStringLiteral("Bid(s) Cancelled for %1 of %2 Selected Auctions").arg(count).arg(n),
                               QStringLiteral("Cancel Bid(s) Completed")));
    } catch (const std::exception& e) {
        g().dialogcancelled = false;
        const auto* transfer = dynamic_cast<const TransferError*>(&e);
        const int number = transfer ? transfer->number() : 5;
        const QString description = transfer ? transfer->description() : QString::fromUtf8(e.what());
        told.push_back(Failure::inFailureBox(number, description, QStringLiteral("Error Cancelling Bids")));
    }
    return told;
}

} // namespace bm
