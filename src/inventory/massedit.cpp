/*
 * Applies one set of edits to the listing files of the items selected in the inventory grid and to
 * their records. The central loop loads each listing into a grid of its own, hands it to a
 * callback, stages what comes back, and commits the staged files together with the inventory at
 * the end; the mass edit and the store-category edit differ only in the callback they pass in. A
 * listing that cannot be read or staged is noted and the loop goes on, while an error outside that
 * step ends the run before the result is marked saved. The field rules work on grids in memory and
 * touch no file themselves.
 */
#include "inventory/massedit.h"

#include "core/busyscope.h"
#include "core/helpers.h"
#include "core/storetransaction.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "listing/listingerrors.h"
#include "listing/posteredits.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "platform/money.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace bm {
namespace massedit_detail {

// "Positive": the number the text starts with is above 0.
bool positive(const QString& text)
{
    // Text that starts with no number counts as not positive, the same as "0.00" or "-3".
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Cell);
    return number && !number->negative && !number->isZero();
}

// A reserve, Buy It Now or shipping charge: money when positive, otherwise nothing.
QString chargeText(const QString& text)
{
    // An edit of "0" is therefore the way to remove a charge: the cell is written empty instead of
    // with a zero amount.
    return positive(text) ? formatmoney(text) : QString();
}

// A category text: before the first "|" the name, after it the number; without one, both.
void setCategory(Grid& listing, int row, const QString& text)
{
    // Only the first bar splits: "Books|267" gives "Books" and "267", while "A|B|C" gives "A" and
    // "B|C".
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    listing.setTextMatrix(row, kValueCol, bar < 0 ? text : text.left(bar));
    listing.setTextMatrix(row, kCodeCol, bar < 0 ? text : text.mid(bar + 1));
}

void setCheck(Grid& listing, int row, bool ticked)
{
    listing.setCellChecked(row, kValueCol, ticked ? CellCheck::Checked : CellCheck::Unchecked);
}

// Relies on the five Misc rows following one another from Misc1, so "<MISC3>" is Misc1 + 2. The
// key must match exactly; -1 tells the caller to write nothing.
int miscRow(const QString& key)
{
    static const QString keys[] = {QStringLiteral("<MISC1>"), QStringLiteral("<MISC2>"), QStringLiteral("<MISC3>"),
                                   QStringLiteral("<MISC4>"), QStringLiteral("<MISC5>")};
    for (int i = 0; i < 5; ++i) {
        if (key == keys[i])
            return postrow::Misc1 + i;
    }
    return -1;
}

// Whether a quantity is a lot: the number it starts with is above 1.
bool aboveOne(const QString& text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Cell);
    if (!number || number->negative || number->whole.empty())
        return false;
    // The whole digits have no leading zero: two or more digits, or one above 1, or 1 and a fraction.
    if (number->whole.size() > 1 || number->whole > "1")
        return true;
    // What is left here begins with a single 1, so the fraction decides: "1.50" is above one,
    // "1.00" is not.
    return number->fraction.find_first_not_of('0') != std::string::npos;
}

// Row numbers in the listing grid, used beside the named postrow rows when the tax rate and the
// payment instructions are written.
inline constexpr int kSalesTaxPercent = 40;
inline constexpr int kPaymentInstructions = 66;

} // namespace massedit_detail

namespace med = massedit_detail;

// Works in whole thousandths, so no binary fraction can disturb the digits: "8.25" becomes 8250,
// split into 8 and 250. A half thousandth rounds away from zero, so "8.2505" gives "8.251".
QString masstaxrate(const QString& typed)
{
    const std::optional<DecimalNumber> number = leadingDecimal(typed, NumberRule::Cell);
    // Text without a number becomes 0 and ends as ".000", the text applymassedit takes as removing
    // the tax; only a number too large to scale gives nothing.
    const std::optional<std::int64_t> thousandths = number ? number->scaled(3, Halves::AwayFromZero) : 0;
    if (!thousandths)
        return typed;   // beyond any rate: left as typed, and written as typed
    const std::int64_t value = *thousandths;
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart in the
    // signed type.
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::uint64_t whole = magnitude / 1000;
    QString text = value < 0 ? QStringLiteral("-") : QString();
    if (whole > 0)
        text += QString::number(whole);
    // The rest is padded to three digits, or 7005 thousandths would read "7.5" instead of "7.005".
    return text + QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

// Each field is handled on its own and skipped when empty; only the listing's type code is written
// every time. The changes stay in the grid given, and saving them is the caller's part.
void applymassedit(Grid& listing, const QString& code, const MassEditFields& f)
{
    using namespace postrow;
    // Read before the host row is overwritten below, since the old address is needed to find it in
    // the description.
    const QString oldhost = listing.TextMatrix(ImageHostUrl, kValueCol);
    listing.setTextMatrix(AuctionType, kCodeCol, code);
    if (!f.duration.isEmpty()) {
        const bool gtc = f.duration.compare(QLatin1String("GTC"), Qt::CaseInsensitive) == 0;
        // The value cell holds the text shown and the code cell the bare number: "7" is stored as
        // "7 Days" and "7".
        listing.setTextMatrix(Duration, kValueCol, gtc ? QStringLiteral("GTC") : f.duration + QStringLiteral(" Days"));
        listing.setTextMatrix(Duration, kCodeCol, gtc ? QStringLiteral("GTC") : f.duration);
    }
    if (!f.taxrate.isEmpty()) {
        // Compared as text, so only the exact form masstaxrate gives for zero removes the tax.
        // Another rate leaves the sales tax option as it was.
        if (f.taxrate == QLatin1String(".000")) {
            listing.setTextMatrix(med::kSalesTaxPercent, kValueCol, QString());
            listing.setTextMatrix(SalesTaxOption, kValueCol, QStringLiteral("none"));
        } else {
            listing.setTextMatrix(med::kSalesTaxPercent, kValueCol, f.taxrate);
        }
    }
    // A starting bid that is not positive is ignored, unlike the reserve, Buy It Now and shipping
    // charges below, which such a text empties.
    if (!f.startingbid.isEmpty() && med::positive(f.startingbid))
        listing.setTextMatrix(StartingBid, kValueCol, formatmoney(f.startingbid));
    if (!f.misc.isEmpty()) {
        const int row = med::miscRow(f.misckey);
        if (row >= 0)
            listing.setTextMatrix(row, kValueCol, f.misc == QLatin1String("0") ? QString() : f.misc);
    }
    if (!f.paypal.isEmpty()) {
        const bool off = f.paypal.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0;
        listing.setTextMatrix(PayPalEmail, kValueCol, off ? QString() : f.paypal);
        // The box follows the address in both directions, so an address never stands beside an
        // unticked box after this edit.
        med::setCheck(listing, PayPal, !off);
    }
    if (!f.instructions.isEmpty())
        listing.setTextMatrix(med::kPaymentInstructions, kValueCol, f.instructions);
    if (!f.reserve.isEmpty())
        listing.setTextMatrix(ReservePrice, kValueCol, med::chargeText(f.reserve));
    if (!f.binprice.isEmpty())
        listing.setTextMatrix(BuyItNow, kValueCol, med::chargeText(f.binprice));
    if (!f.shipfirst.isEmpty())
        listing.setTextMatrix(ShippingFirst, kValueCol, med::chargeText(f.shipfirst));
    if (!f.shipadditional.isEmpty())
        listing.setTextMatrix(ShippingAdditional, kValueCol, med::chargeText(f.shipadditional));
    if (f.gallery == QLatin1String("NO")) {
        // Set aside, so "Gallery Picture" brings the same picture back.
        listing.setTextMatrix(TemplateFile, kCodeCol, listing.TextMatrix(Gallery, kValueCol).trimmed());
        listing.setTextMatrix(Gallery, kValueCol, QString());
    } else if (f.gallery == QLatin1String("YES")) {
        // The picture already set wins, then the one set aside by "NO", then the listing's first
        // image.
        QString gallery = listing.TextMatrix(Gallery, kValueCol).trimmed();
        if (gallery.isEmpty()) {
            const QString aside = listing.TextMatrix(TemplateFile, kCodeCol);
            gallery = !aside.isEmpty() ? aside : listing.TextMatrix(Image1, kValueCol).trimmed();
        }
        listing.setTextMatrix(Gallery, kValueCol, gallery);
    }
    if (!f.category.isEmpty())
        med::setCategory(listing, Category, f.category);
    if (!f.category2.isEmpty()) {
        // Both cells are emptied here, because setCategory would store "0" as the name and the
        // number.
        if (f.category2 == QLatin1String("0")) {
            listing.setTextMatrix(Category2, kValueCol, QString());
            listing.setTextMatrix(Category2, kCodeCol, QString());
        } else {
            med::setCategory(listing, Category2, f.category2);
        }
    }
    if (!f.quantity.isEmpty())
        listing.setTextMatrix(Quantity, kValueCol, f.quantity);
    if (!f.hosturl.isEmpty()) {
        // The closing slash is added when missing, so the stored host can stand directly before a
        // file name.
        const QString host = f.hosturl.endsWith(QLatin1Char('/')) ? f.hosturl : f.hosturl + QLatin1Char('/');
        listing.setTextMatrix(ImageHostUrl, kValueCol, host);
        // An empty search text would match between all characters and scatter the new host through
        // the description.
        if (!oldhost.isEmpty())
            listing.setTextMatrix(Description, kValueCol,
                                  listing.TextMatrix(Description, kValueCol).replace(oldhost, host, Qt::CaseSensitive));
    }
    if (f.immediatepay == QLatin1String("YES"))
        med::setCheck(listing, ImmediatePayment, true);
    else if (f.immediatepay == QLatin1String("NO"))
        med::setCheck(listing, ImmediatePayment, false);
}

// Follows the same rules as the listing, so record and file agree: a starting bid that is not
// positive is ignored, a BIN price that is not positive empties the cell. The type changes only
// for code "0": quantity "3" makes it "Dutch", "1" makes it "Regular".
void applymassedittorecord(Grid& inventory, int row, const QString& code, const MassEditFields& f)
{
    if (!f.startingbid.isEmpty() && med::positive(f.startingbid))
        setinvcell(inventory, row, invcol::StartPrice, formatmoney(f.startingbid));
    if (!f.binprice.isEmpty())
        setinvcell(inventory, row, invcol::BinPrice, med::chargeText(f.binprice));
    if (!f.quantity.isEmpty() && code == QLatin1String("0"))
        setinvcell(inventory, row, invcol::Type, med::aboveOne(f.quantity) ? QStringLiteral("Dutch") : QStringLiteral("Regular"));
}

MassRewrite rewriteselecteditems(const QString& operation,
                                 const std::function<void(Grid& listing, int row, const QString& code)>& change)
{
    // The step is not passed on, so its defaults hold: each listing is saved to the path it was
    // loaded from.
    return rewriteselectedlistings(operation, [&](Grid& listing, int row, const QString& code, ListingRewrite&) {
        change(listing, row, code);
    });
}

MassRewrite rewriteselectedlistings(
    const QString& operation,
    const std::function<void(Grid& listing, int row, const QString& code, ListingRewrite& step)>& change)
{
    MassRewrite result;
    Grid& inventory = inventorygrid();
    // The selection is copied once, so edits to the grid during the loop do not change which rows
    // are visited.
    const std::vector<int> rows = inventory.selectedRowsTopDown();
    result.selected = static_cast<int>(rows.size());
    if (inventorysaverefused())
        return result;
    BusyScope busy;
    try {
        // The listings and the records change in one store change, all of them or none.
        RecordStoreTransaction records(operation);
        records.enlist(inventory, inventorydatafile());
        for (const int row : rows) {
            // Row 0 and rows past the end are passed over without a failure, though they still
            // count in `selected`.
            if (row < 1 || row >= inventory.Rows())
                continue;
            const QString item = invcell(inventory, row, invcol::Item);
            const QString code = inventorytypecode(invcell(inventory, row, invcol::Type));
            // Cleared before the steps that can skip the item, so a missing, unreadable or refused
            // listing loses its number too.
            setinvcell(inventory, row, invcol::PostNumber, QString());
            const QString path = inventorylistingpath(item, invcell(inventory, row, invcol::Type));
            if (!QFileInfo::exists(path)) {
                result.failed << item.trimmed() + QStringLiteral(": no saved listing");
                continue;
            }
            try {
                // A table larger than a listing is some other file: the listing's rows and columns
                // alone would be saved over it.
                const auto [filerows, filecols] = readTableFileSize(path);
                if (filerows > kPosterRows || filecols > kPosterCols)
                    throw TableFileError(TableFileError::Kind::Damaged, path,
                                         QStringLiteral("it holds %1 rows of %2 cells, more than a listing")
                                             .arg(filerows)
                                             .arg(filecols));
                // A new grid for each item, so no cell of the previous listing can remain in this
                // one.
                Grid listing;
                initpostgrid(listing);
                loadpostfile(listing, path);
                ListingRewrite step;
                step.path = path;
                // The callback may also write to the inventory record; those changes go out with
                // the same commit.
                change(listing, row, code, step);
                if (!step.refused.isEmpty()) {
                    result.failed << item.trimmed() + QStringLiteral(": ") + step.refused;
                    continue;
                }
                if (!step.save)
                    continue;
                // Staged, and switched with the records when they are committed: after a kill at any
                // moment every item has its old listing and record, or its new ones (a read-only
                // listing is replaced all the same).
                records.stageFile(step.path, [&listing](const QString& staged) { savepostfile(listing, staged); });
                // Runs after staging but before the commit, so the record changes it makes are
                // part of the same store change.
                if (step.saved)
                    step.saved();
                ++result.changed;
            } catch (const TableFileError& e) {
                // Only table file errors are settled per item; other exceptions leave the loop and
                // reach the outer handler without a commit.
                result.failed << item.trimmed() + QStringLiteral(": ") + e.message();
            }
        }
        records.commit();
        // Has to follow the commit: only then do the grid and the inventory file hold the same
        // records.
        inventory.markUnchangedFrom(inventorydatafile());
        result.saved = true;
    } catch (const std::exception& e) {
        // `saved` stays false here while `changed` may already count staged listings, so a caller
        // must look at `saved` first.
        showlistingerror(e, QStringLiteral("Error Saving Inventory Grid"), KeepDamaged::No);
        return result;
    }
    saveinventorylayout();
    return result;
}

std::optional<Failure> rewriteFailures(const MassRewrite& done)
{
    if (done.failed.isEmpty())
        return std::nullopt;
    return Failure::inMessageBox(QStringLiteral("These listings could not be changed:\n") + done.failed.join(u'\n'),
                                 QStringLiteral("Error Editing Inventory"), MsgIcon::Exclamation);
}

// Listing and record are edited in one callback with the same type code, which was read before the
// record's type could change.
MassRewrite massedittoselected(const MassEditFields& fields)
{
    return rewriteselecteditems(QStringLiteral("the mass edit"), [&](Grid& listing, int row, const QString& code) {
        applymassedit(listing, code, fields);
        applymassedittorecord(inventorygrid(), row, code, fields);
    });
}

// The choice is split by setCategory, so an empty choice clears both cells of the row. Apart from
// the cleared "PostNumber", the inventory record is not edited.
MassRewrite storecategorytoselected(bool second, const QString& choice)
{
    const int listingrow = second ? postrow::StoreCategory2 : postrow::StoreCategory;
    return rewriteselecteditems(QStringLiteral("the store category edit"), [&](Grid& listing, int, const QString&) {
        med::setCategory(listing, listingrow, choice);
    });
}

} // namespace bm
