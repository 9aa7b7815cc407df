#include "web/enditems.h"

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
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagecells.h"
#include "web/pagetext.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <exception>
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

// The selected records in the order the grid reports them, or none while another grid is shown.
std::vector<int> selectedrecords()
{
    if (hooks().archive.archivegridvisible() || hooks().inventory.inventorygridvisible())
        return {};
    const Grid& from = fromgrid();
    if (from.SelectedRows() == 0)
        return {};
    return from.selectionOrder();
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

} // namespace enditems_detail

bool endauctionsignin()
{
    using namespace enditems_detail;
    try {
        webStatus(QStringLiteral("Signing in to End Auctions..."));
        inetGetText(inet9(), sitefix(getebayvar(QStringLiteral("endauction_url"), 1)));
        const QString raw = credentialGet(sitefix(fillsignin(getebayvar(QStringLiteral("endauction_url"), 2))),
                                          QStringLiteral("endauction_url"), 2);
        TroubleshootingDump(QStringLiteral("endauction_signin.htm"), raw);
        const QString page = normalizehtml(raw);
        webStatus(QString());
        return pagecarries(page, getebayvar(QStringLiteral("endauction_good"), 1));
    } catch (const std::exception&) {
        webStatus(QString());
        return false;
    }
}

bool endauction(const QString& itemnumber)
{
    using namespace enditems_detail;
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
    } catch (const std::exception&) {
        webStatus(QString());
        return false;
    }
}

void endselectedauctions()
{
    using namespace enditems_detail;
    const std::vector<int> rows = selectedrecords();
    if (rows.empty())
        return;
    const QString n = QString::number(rows.size());
    const int answer = hooks().dialogs.askquestion(
        QStringLiteral("End Auction and Cancel All Bids for ") + n + QStringLiteral(" Selected Auctions ?"),
        QStringLiteral("Confirm End Auction(s)"));
    if (answer == 3) {
        webOpenVendorPage(QStringLiteral("/Help/endauctions.htm"));
        return;
    }
    if (answer != 1)
        return;
    if (!ebaysignin() || !endauctionsignin())
        return;
    loadendedgrid();
    Grid& from = fromgrid();
    int count = 0;
    for (int row : rows) {
        const QString item = from.text(row, col::ItemNumber).trimmed();
        webStatus(QStringLiteral("Ending Item # ") + item);
        doevents();
        if (!endauction(item))
            continue;
        ++count;
        const QString now = updateebayclock();
        CurItem& cur = curitem();
        cur.ended = true;
        cur.itemnumber = item;
        cur.enddate = now;
        noteendeditem();
        clearbuyercells(row);
        setrecordcells(from, row,
                       {{col::ES, QStringLiteral("1")},
                        {col::Status, QStringLiteral("Ended Auction")},
                        {col::ManuallyAdded, QString()},
                        {col::AuctionEnd, now}});
        int recalc = row;
        recalcrow(recalc);
    }
    webProgress(0);
    webStatus(QString());
    savefolder(g().currentfolderkey);
    saveendedgrid();
    msgbox(QStringLiteral("Ended %1 of %2 Selected Auctions").arg(count).arg(n), MsgButtons::OkOnly,
           QStringLiteral("Ended Auction(s)"), MsgIcon::Information);
}

bool cancelbidsignin()
{
    using namespace enditems_detail;
    try {
        webStatus(QStringLiteral("Signing in to Cancel Bid..."));
        inetGetText(inet9(), sitefix(getebayvar(QStringLiteral("cancelbid_url"), 1)));
        const QString raw = credentialGet(sitefix(fillsignin(getebayvar(QStringLiteral("cancelbid_url"), 2))),
                                          QStringLiteral("cancelbid_url"), 2);
        TroubleshootingDump(QStringLiteral("cancelbid_signin.htm"), raw);
        const QString page = normalizehtml(raw);
        webStatus(QString());
        webProgress(0);
        if (pagecarries(page, getebayvar(QStringLiteral("cancelbid_good"), 1)))
            return true;
        shellx(troubleshootingPath(QStringLiteral("cancelbid_signin.htm")), QStringLiteral("open"));
        return false;
    } catch (const EbayVarsStop&) {
        webStatus(QString());
        webProgress(0);
        return false;
    } catch (const CredentialRefused&) {
        webStatus(QString());
        webProgress(0);
        return false;
    } catch (const std::exception&) {
        webStatus(QStringLiteral("Error Signing in to Cancel Bid"));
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
        shellx(troubleshootingPath(QStringLiteral("cancelbid_result.htm")), QStringLiteral("open"));
        return false;
    } catch (const std::exception&) {
        webStatus(QString());
        webProgress(0);
        return false;
    }
}

void cancelselectedbids()
{
    using namespace enditems_detail;
    const std::vector<int> rows = selectedrecords();
    if (rows.empty())
        return;
    const QString n = QString::number(rows.size());
    const int answer = hooks().dialogs.askquestion(
        QStringLiteral("Cancel Current Bidder's Bid for ") + n + QStringLiteral(" Selected Auctions ?"),
        QStringLiteral("Confirm Cancel Bid(s)"));
    if (answer == 3) {
        webOpenVendorPage(QStringLiteral("/Help/cancelbid.htm"));
        return;
    }
    if (answer != 1)
        return;
    const QString reason = hooks().dialogs.inputdialog(QStringLiteral("Enter Reason for Canceling Bid (80 Chars Max)"),
                                                       QStringLiteral("Canceling Bid"), QStringLiteral("Mistaken Bid"));
    if (reason.isEmpty())
        return;
    try {
        if (!ebaysignin() || !cancelbidsignin())
            return;
        Grid& from = fromgrid();
        int count = 0;
        for (int row : rows) {
            const QString item = from.text(row, col::ItemNumber).trimmed();
            const QString buyer = from.text(row, col::UserID).trimmed();
            if (!cancelbid(item, buyer, reason))
                continue;
            ++count;
            clearbuyercells(row);
            int recalc = row;
            recalcrow(recalc);
        }
        webStatus(QString());
        webProgress(0);
        savefolder(g().currentfolderkey);
        msgbox(QStringLiteral("Bid(s) Cancelled for %1 of %2 Selected Auctions").arg(count).arg(n), MsgButtons::OkOnly,
               QStringLiteral("Cancel Bid(s) Completed"), MsgIcon::Information);
    } catch (const std::exception& e) {
        const auto* transfer = dynamic_cast<const TransferError*>(&e);
        const int number = transfer ? transfer->number() : 5;
        const QString description = transfer ? transfer->description() : QString::fromUtf8(e.what());
        msgbox(QStringLiteral("Error #%1 | %2").arg(number).arg(description), MsgButtons::OkOnly,
               QStringLiteral("Error Cancelling Bids"), MsgIcon::Exclamation);
    }
}

} // namespace bm
