#include "inventory/inventoryposter.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "listing/listingerrors.h"
#include "listing/listingglobals.h"
#include "listing/listingtypes.h"
#include "listing/postdefaults.h"
#include "listing/postercommands.h"
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "listing/postvalidation.h"
#include "platform/textvalues.h"

#include <QFileInfo>

namespace bm {

namespace inventoryposter_detail {

const QString kAddingTitle = QStringLiteral("Error Adding to Inventory");

QString valueOf(const Grid& listing, int row)
{
    return listing.TextMatrix(row, kValueCol);
}

// Whether a number read from the start of a text is above 1 (an empty text or no number is 0).
bool aboveOne(const QString& text)
{
    const std::optional<DecimalNumber> n = leadingDecimal(text, NumberRule::Cell);
    if (!n || n->negative || n->whole.empty())
        return false;
    if (n->whole.size() > 1 || n->whole > "1")
        return true;
    return n->fraction.find_first_not_of('0') != std::string::npos;
}

// The row the poster's listing updates: editinventoryrow while it still holds the item that was
// opened (rows move with a sort, a search or a deletion), else the row that now holds that item's
// listing file; 0 when it is gone (the listing is then added as a new item).
int targetRow(const Grid& inventory)
{
    const int row = listingg().editinventoryrow;
    if (row < 1)
        return 0;
    const QString& name = inventoryg().editinventoryname;
    const auto holds = [&](int r) {
        return inventorylistingname(invcell(inventory, r, invcol::Item), invcell(inventory, r, invcol::Type)) == name;
    };
    if (name.isEmpty())
        return row < inventory.Rows() ? row : 0;
    if (row < inventory.Rows() && holds(row))
        return row;
    for (int r = 1; r < inventory.Rows(); ++r) {
        if (holds(r))
            return r;
    }
    return 0;
}

} // namespace inventoryposter_detail

namespace ipd = inventoryposter_detail;

QString inventorytypeoflisting(const Grid& listing)
{
    const QString code = listing.TextMatrix(postrow::AuctionType, kCodeCol);
    if (code == QLatin1String("7"))
        return QStringLiteral("Store");
    if (code == QLatin1String("9"))
        return QStringLiteral("Fixed Price");
    return ipd::aboveOne(ipd::valueOf(listing, postrow::Quantity)) ? QStringLiteral("Dutch") : QStringLiteral("Regular");
}

int inventoryrowoffile(const Grid& inventory, const QString& item, const QString& type, int except)
{
    if (trimBlanks(item).isEmpty())
        return -1;
    const QString name = inventorylistingname(item, type);
    for (int row = 1; row < inventory.Rows(); ++row) {
        if (row == except)
            continue;
        const QString other = invcell(inventory, row, invcol::Item);
        if (!trimBlanks(other).isEmpty() && inventorylistingname(other, invcell(inventory, row, invcol::Type)) == name)
            return row;
    }
    return -1;
}

void writeinventoryrecord(Grid& inventory, int row, const Grid& listing, const QString& postnumber)
{
    const auto trimmed = [&](int r) { return trimBlanks(ipd::valueOf(listing, r)); };
    setinvcell(inventory, row, invcol::Item, trimmed(postrow::Title));
    setinvcell(inventory, row, invcol::Vendor, trimmed(postrow::Vendor));
    setinvcell(inventory, row, invcol::Catalogue, trimmed(postrow::Catalogue));
    setinvcell(inventory, row, invcol::Category, trimmed(77));
    setinvcell(inventory, row, invcol::MiscA, trimmed(78));
    setinvcell(inventory, row, invcol::MiscB, trimmed(79));
    setinvcell(inventory, row, invcol::QtyIn, trimmed(postrow::QtyIn));
    setinvcell(inventory, row, invcol::UnitCost, trimmed(postrow::UnitCost));
    setinvcell(inventory, row, invcol::StartPrice, ipd::valueOf(listing, postrow::StartingBid));
    setinvcell(inventory, row, invcol::BinPrice, ipd::valueOf(listing, postrow::BuyItNow));
    setinvcell(inventory, row, invcol::PostNumber, postnumber);
    setinvcell(inventory, row, invcol::Type, inventorytypeoflisting(listing));
}

std::optional<Failure> addtoinventory()
{
    if (std::optional<Failure> problem = posterProblem())
        return problem;
    Grid& listing = postgrid();
    ListingGlobals& lg = listingg();
    InventoryGlobals& ig = inventoryg();
    try {
        const QString title = ipd::valueOf(listing, postrow::Title);
        if (cleanlistingtitle(title) != title)
            listing.setTextMatrix(postrow::Title, kValueCol, cleanlistingtitle(title));
        if (listing.TextMatrix(postrow::AuctionType, kCodeCol).isEmpty())
            listing.setTextMatrix(postrow::AuctionType, kCodeCol, QStringLiteral("0"));
        const QString item = trimBlanks(ipd::valueOf(listing, postrow::Title));
        const QString type = inventorytypeoflisting(listing);

        Grid& inventory = inventorygrid();
        // The inventory is read from its file before anything is compared with it.
        if (inventoryrecords(inventory) == 0)
            loadinventorygrid();
        if (!ig.notloadedwhole.isEmpty())
            return Failure::inErrorBox(
                75, QStringLiteral("The inventory was not read from %1, so nothing is added to it.").arg(ig.notloadedwhole),
                ipd::kAddingTitle);
        const int target = ipd::targetRow(inventory);
        // Another item with this listing file would lose it to this listing: the same title and type,
        // titles apart only in letter case or in characters a file name cannot hold, or "Regular"
        // and "Dutch", which share one file.
        if (inventoryrowoffile(inventory, item, type, target) >= 0)
            return Failure::inMessageBox(QStringLiteral("Title and Auction Type Matches Existing Inventory Item"),
                                         target > 0 ? QStringLiteral("Update Aborted") : QStringLiteral("Add Item Aborted"),
                                         MsgIcon::Exclamation);
        if (trimBlanks(ipd::valueOf(listing, postrow::QtyIn)).isEmpty())
            listing.setTextMatrix(postrow::QtyIn, kValueCol, QStringLiteral("1"));
        // The listing file first, replaced whole: should it fail, no record names a file that does not
        // hold its listing.
        const QString path = postfilepath(listing);
        savepostfile(listing, path);
        lg.listingfile = path;

        int row = target;
        if (row == 0) {
            inventory.setRows(inventory.Rows() + 1);
            row = inventory.Rows() - 1;
        }
        writeinventoryrecord(inventory, row, listing, lg.prepostsessionid);
        lg.editinventoryrow = row;
        ig.editinventoryname = inventorylistingname(item, type);
        postermodel().setStatusText(target > 0 ? QStringLiteral("Inventory Updated")
                                               : QStringLiteral("New Inventory Item Added"));
        std::optional<Failure> unsaved;
        saveinventorygrid(unsaved);
        return unsaved;
    } catch (const std::exception& e) {
        return listingFailure(e, ipd::kAddingTitle, KeepDamaged::No);
    }
}

bool loadinventorylisting(int row, const std::function<void()>& beforeFill, const Grid* read, const QString& readPath)
{
    ListingGlobals& lg = listingg();
    lg.editinventoryrow = row;
    const Grid& inventory = inventorygrid();
    // The row and the name of its listing are tied together, also when the listing is missing: a
    // name left from the item opened before would send the next update to that item.
    inventoryg().editinventoryname.clear();
    try {
        if (row < 1 || row >= inventory.Rows())
            return false;
        const QString item = invcell(inventory, row, invcol::Item);
        const QString type = invcell(inventory, row, invcol::Type);
        inventoryg().editinventoryname = inventorylistingname(item, type);
        const bool readAlready = read && !readPath.isEmpty();
        const QString path = readAlready ? readPath : inventorylistingpath(item, type);
        if (!readAlready && !QFileInfo::exists(path))
            return false;
        const ListingType& listingType = listingtypeforopening(inventorytypecode(type));
        lg.auctiontype = listingType.text;
        lg.postformat = listingType.text;
        lg.prepostsessionid.clear();
        if (beforeFill)
            beforeFill();
        // The grid gets its shape and formats once, after it is filled: the fill gives the grid its
        // rows and columns and replaces every cell's text and check state, whatever it held before.
        Grid& listing = postgrid();
        if (read)
            fillPostGrid(listing, *read);
        else
            loadpostfile(listing, path);
        lg.listingfile = path;

        enablepostertoolbar();
        setinventorybuttontied();
        const auto copy = [&](QStringView key, int to) {
            listing.setTextMatrix(to, kValueCol, invcell(inventory, row, key));
        };
        // The record is the master of the stock, cost, vendor and category; its prices only when it
        // has them.
        if (!invcell(inventory, row, invcol::StartPrice).isEmpty())
            copy(invcol::StartPrice, postrow::StartingBid);
        if (!invcell(inventory, row, invcol::BinPrice).isEmpty())
            copy(invcol::BinPrice, postrow::BuyItNow);
        lg.postreserve = listing.TextMatrix(postrow::ReservePrice, kValueCol);
        copy(invcol::Vendor, postrow::Vendor);
        g().postvendorid = listing.TextMatrix(postrow::Vendor, kValueCol);
        copy(invcol::Catalogue, postrow::Catalogue);
        g().poststockid = listing.TextMatrix(postrow::Catalogue, kValueCol);
        copy(invcol::Category, 77);
        copy(invcol::MiscA, 78);
        copy(invcol::MiscB, 79);
        copy(invcol::QtyIn, postrow::QtyIn);
        copy(invcol::UnitCost, postrow::UnitCost);

        initpostgrid(listing);
        showrowsfortype(listing, lg.auctiontype, readhiddenrowlabels().value_or(QStringList()));
        listing.setTextMatrix(postrow::AuctionType, kCodeCol, listingType.code);
        if (listing.TextMatrix(postrow::PicUrl, kValueCol).isEmpty())
            listing.setTextMatrix(postrow::PicUrl, kValueCol, QStringLiteral("Riroved Ide"));
        for (const int hidden : {postrow::ItemSpecifics, 60, 54, 51})
            hideposterrow(listing, hidden);

        return true;
    } catch (const std::exception& e) {
        showlistingerror(e, QStringLiteral("Error Editing Auction"), KeepDamaged::No);
        return false;
    }
}

} // namespace bm
