#include "web/manualadd.h"

#include "core/busyscope.h"
#include "core/curitem.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/itemrowindex.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/money.h"
#include "platform/tablefile.h"
#include "platform/transfer.h"
#include "web/checkout.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/itempage.h"
#include "web/keptsales.h"
#include "web/pagecells.h"
#include "web/pagereads.h"
#include "web/sellerrows.h"
#include "web/storewinners.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <exception>
#include <vector>

namespace bm {

namespace {

// The item's record in "Current & Recent", found by its number (never by a row number kept from
// before a merge replaced rows); -1 for none.
int itemrow(const QString& item)
{
    Grid& from = fromgrid();
    const int itemCol = from.colIndexOf(col::ItemNumber);
    return itemCol < 0 ? -1 : from.FindRow(item, 1, itemCol);
}

// An item already in the folder: it is brought to the top and selected, and nothing else is done.
bool refuseknownitem(const QString& item, std::vector<Failure>& told)
{
    const int row = itemrow(item);
    if (row < 0)
        return false;
    told.push_back(Failure::inMessageBox(item + QStringLiteral(" found in Current & Recent List"),
                                         QStringLiteral("Item Previously Processed")));
    Grid& from = fromgrid();
    from.moveRow(row, 1);
    itemrowschanged();
    from.clearSelection();
    from.setRow(1);
    from.setRowSel(1);
    return true;
}

std::vector<int> rowsofitem(const QString& item)
{
    return itemrowindex().rowsOf(fromgrid(), item);
}

// Whether the item may be a store or multi-quantity one by its page (read only for an item whose
// sales may have to be kept: the usual add reads the page once, in readbidhistory). A page that
// cannot be read tells nothing, so the item may be one: a later read that succeeds would record
// its sales here a second time.
bool maybestoreormulti(const QString& number)
{
    resetCurItem();
    QString item = number;
    const bool multi = !readitempage(item) || curitem().store == QLatin1String("1")
                       || curitem().dutch == QLatin1String("1");
    resetCurItem();
    return multi;
}

} // namespace

namespace manualadd_detail {

// No record key could be issued (`why`): told, and the adding ends, as after a folder that could
// not be written.
void noKey(const std::exception& why, std::vector<Failure>& told)
{
    told.push_back(Failure::inErrorBox(5, QString::fromUtf8(why.what()), QStringLiteral("Error Manually Adding Item")));
    g().dialogcancelled = true;
}

// The folder and its item lists saved after an item, or at the end of the run. After a save the
// disk or the store refused was told (`diskRefused`) they are still saved, as the sales recorded
// before need them, but what that save meets is the same refusal: not told a second time.
bool saveAfterItems(bool diskRefused, std::vector<Failure>& told)
{
    std::vector<Failure> sameDisk;
    return savefolderanditemlists(diskRefused ? sameDisk : told);
}

} // namespace manualadd_detail

bool addedfolderisreadagain()
{
    return samefolderfile(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
}

void marklistingrow(const QString& item)
{
    const int row = findlistingrow(fromgrid(), rowsofitem(item));
    if (row > 0)
        fromgrid().setText(row, col::ManuallyAdded, QStringLiteral("1"));
}

QStringList manualitemnumbers(const QString& answer)
{
    QStringList numbers;
    for (const QString& part : answer.split(QLatin1Char(',')))
        if (!part.trimmed().isEmpty())
            numbers << part.trimmed();
    return numbers;
}

bool manuallyadditem(std::vector<Failure>& told)
{
    CurItem& item = curitem();
    try {
        if (item.seller.toLower() != settings().ebayuserid.toLower()) {
            told.push_back(Failure::inMessageBox(QStringLiteral("You aren't the Seller for Item #") + item.itemnumber
                                                     + QStringLiteral("\nOr the Page is No Longer Available"),
                                                 QStringLiteral("Manually Add Item Failed")));
            return false;
        }
        item.itemnumber = item.itemnumber.trimmed();
        if (refuseknownitem(item.itemnumber, told))
            return false;
        if (item.ended)
            noteendeditem();
        Grid& from = fromgrid();
        // The key first: a key that cannot be had leaves no empty record behind. No item after this
        // one could have a key either: the adding ends here, and the seller hears why once.
        QString key;
        try {
            key = QString::number(getnextkey());
        } catch (const RecordKeyError& e) {
            manualadd_detail::noKey(e, told);
            return false;
        } catch (const TableFileError& e) {
            manualadd_detail::noKey(e, told); // the counter could not be written
            return true;
        }
        const bool hasBid = curitemhasbid();
        const QString es = !item.ended                                   ? QStringLiteral("0")
                           : hasBid && item.reserve.isEmpty()              ? QStringLiteral("3")
                           : hasBid && item.reserve == QLatin1String("1") ? QStringLiteral("2")
                                                                           : QStringLiteral("1");
        // Written down before the folder shows it. An ended sale keeps the mark until its checkout
        // page is read: killed meanwhile, the record is there and the next refresh reads it again.
        std::optional<Failure> changeTold;
        FolderChange change(QStringLiteral("adding an item"), changeTold);
        if (!change.enlist(from, g().currentfolderkey)) {
            if (changeTold)
                told.push_back(std::move(*changeTold));
            g().dialogcancelled = true; // the items after it are not added
            return true;
        }
        from.setRows(from.Rows() + 1);
        int row = from.Rows() - 1;
        setrecordcells(from, row,
                       {{col::ItemNumber, item.itemnumber},
                        {col::RS, item.reserve},
                        {col::Description, item.description},
                        {col::AuctionEnd, item.enddate},
                        {col::StartingBid, item.startingbid},
                        {col::UserID, item.userid},
                        {col::Email, item.email},
                        {col::CurrentBid, item.bid},
                        {col::Rating, item.rating},
                        {col::Qty, item.quantity},
                        {col::Shipping, item.shipping},
                        {col::SalesTax, item.salestax},
                        {col::Insurance, item.insurance},
                        {col::DutchBids, item.dutchbids},
                        {col::Store, item.store},
                        {col::ManuallyAdded, QStringLiteral("1")},
                        {col::ES, es},
                        {col::Key, key}});
        itemrowschanged();
        if (!change.commit()) {
            itemrowschanged();
            if (changeTold)
                told.push_back(std::move(*changeTold));
            g().dialogcancelled = true;
            return true;
        }
        const bool single = item.store.isEmpty() && item.dutch.isEmpty();
        if (single && item.ended)
            getcheckoutdetails();
        // The checkout may have signed in again and yielded: the row is found again by its item.
        row = itemrow(item.itemnumber);
        // An ended sale whose checkout page was not read keeps the mark and stays off the Ended list,
        // so that the next refresh reads it again and fills its charges.
        if (row > 0 && item.ended) {
            if (itemhasunreadpages(item.itemnumber))
                leaveforthenextrefresh(item.itemnumber);
            else
                fromgrid().setText(row, col::ManuallyAdded, QString());
        }
        if (row > 0) {
            // The buyer's ZIP the pages gave is noted, as the refresh notes it.
            recalcmergedrow(row);
            if (single) {
                fromgrid().moveRow(row, 1);
                itemrowschanged();
            }
        }
        webStatus(QString());
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception& e) {
        told.push_back(Failure::inErrorBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Manually Adding Item")));
    }
    return false;
}

// An ended lot whose winners were not read (its bid history did not come, or its winners table
// lists nobody yet): its row is added as an item's is, still marked, so that the next refresh reads
// it again as the seller is told, and records the winners once they read. Neither sold nor unsold
// meanwhile.
namespace {
bool keepunreadlot(std::vector<Failure>& told)
{
    const QString number = curitem().itemnumber;
    const bool diskRefused = manuallyadditem(told);
    int row = itemrow(number);
    if (row < 0)
        return diskRefused;
    Grid& from = fromgrid();
    setrecordcells(from, row, {{col::DI, QStringLiteral("1")}, {col::ES, QString()}, {col::ManuallyAdded, QStringLiteral("1")}});
    recalcrow(row);
    from.moveRow(row, 1);
    itemrowschanged();
    leaveforthenextrefresh(number);
    return diskRefused;
}
} // namespace

std::vector<Failure> addManualItems(const QStringList& numbers, const FailureTeller& tellNow)
{
    std::vector<Failure> told;
    if (numbers.isEmpty())
        return told;
    WebGlobals& wg = webg();
    Globals& gl = g();
    // The busy state: a folder chosen in the tree while the pages are read would have the items
    // land in that folder. Stop (which sets dialogcancelled meanwhile) ends the adding between items.
    BusyScope busy;
    busy.setExitStatusText(QString());
    gl.dialogcancelled = false;
    // Every item added takes a key: reserved in blocks rather than one synced write each.
    RecordKeyBlock keys;
    KeptSales kept;
    bool saveTold = false;
    bool diskRefused = false; // a write of this run was refused, and told
    beginitempagereads();
    try {
        fromgrid().clearSelection();
        loadendedgrid();
        beginsellerlistmerge();
        std::optional<Failure> signInTold;
        if (!ebaysignin(signInTold)) {
            // A sign-in stopped by the update notice has ended the busy state and set the stop of the
            // refresh it would belong to: that is no Stop of the seller's, and the items are read
            // anyway, still busy. A Stop pressed during the sign-in leaves the busy state on.
            if (!windowstate().busy.isBusy()) {
                gl.dialogcancelled = false;
                disabletoolbar();
            }
            windowstate().progress.setValue(0);
            // What stopped the sign-in, when it said, is the one word of it, told before the items
            // are read (the update notice before its page opens and the pages are read anyway).
            Failure signInFailed = signInTold ? std::move(*signInTold)
                                              : Failure::inMessageBox(QStringLiteral("Couldn't Sign in to eBay. Make sure "
                                                                                     "your UserID and Password are correct "
                                                                                     "in Setup."),
                                                                      QStringLiteral("eBay Sign-in Failed"));
            if (tellNow)
                tellNow(signInFailed);
            else
                told.push_back(std::move(signInFailed));
        }
        for (QString number : numbers) {
            if (gl.dialogcancelled)
                break;
            // An item the folder holds is refused before its Ended entry or store sales are touched.
            if (refuseknownitem(number, told))
                continue;
            // A store or multi-quantity item with a sale in another folder: its sales would be
            // recorded here a second time.
            if (kept.mustkeep(number) && maybestoreormulti(number)) {
                kept.skip(number);
                forgetunreaditem(number); // told among the items not added
                continue;
            }
            resetCurItem();
            wg.manualadding = true;
            removefromended(number);
            forgetstorewinners(number);
            const bool read = readbidhistory(number);
            CurItem& item = curitem();
            if (item.itemnumber.isEmpty()) {
                // No page of the item: refused as not the seller's, under the number typed, which
                // tells the seller the page is not to be had.
                item.itemnumber = number;
                manuallyadditem(told); // refused as another seller's: nothing is written
                forgetunreaditem(number);
                continue;
            }
            if (item.store.isEmpty() && item.dutch.isEmpty()) {
                diskRefused = manuallyadditem(told);
            } else if (!item.ended) {
                // A running store or multi-quantity item: its listing row (merged like a list row)
                // carries the mark, found by its number, so new sales never take it away.
                if (findlistingrow(fromgrid(), rowsofitem(item.itemnumber)) < 0)
                    mergesellerrow();
                marklistingrow(item.itemnumber);
            } else if (item.dutch == QLatin1String("1") && (!read || dutchwinnersadded() < 0)) {
                diskRefused = keepunreadlot(told);
            }
            // A record key the readers could not have (a store sale, a listing row) ends the adding
            // as one the item's own key could not: told once, the folder's save on the same disk not.
            if (tellRecordKeyRefusal(told))
                diskRefused = true;
            // Each item written down with the lists that name it before the next page is fetched
            // (the folder's few changed rows go to the change journal). What cannot be written was
            // told, and ends the adding: the items after it could not be written either.
            if (!manualadd_detail::saveAfterItems(diskRefused, told)) {
                saveTold = true;
                break;
            }
        }
        wg.manualadding = false;
    } catch (const EbayVarsStop&) {
        wg.manualadding = false;
    } catch (const RecordKeyRefused&) {
        wg.manualadding = false;
        diskRefused = tellRecordKeyRefusal(told) || diskRefused;
    } catch (const TransferError& e) {
        wg.manualadding = false;
        told.push_back(Failure::inErrorBox(e.number(), e.description(), QStringLiteral("Error Adding Items")));
    } catch (const std::exception& e) {
        wg.manualadding = false;
        told.push_back(Failure::inErrorBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Adding Items")));
        const auto* file = dynamic_cast<const TableFileError*>(&e);
        diskRefused = diskRefused || (file && file->kind() == TableFileError::Kind::Unwritable);
    }
    // On every way out: the sales recorded before an early end stay in the folder, saved now with
    // the store-winner list that says they are recorded.
    if (!saveTold)
        manualadd_detail::saveAfterItems(diskRefused, told);
    gl.dialogcancelled = false;
    if (std::optional<Failure> skipped = kept.notice(QStringLiteral("Not Added"), QStringLiteral("Items Not Added")))
        told.push_back(std::move(*skipped));
    if (std::optional<Failure> unread = unreadItemPagesNotice(QStringLiteral("Manual Add Incomplete")))
        told.push_back(std::move(*unread));
    return told;
}

} // namespace bm
