/*
 * Applies one choice of the seller to the saved listings of the selected inventory rows. Each
 * command checks that a selection is shown, gathers its choice in a dialog and hands the work on,
 * either as a callback that edits one listing at a time or, for templates, as a path. The
 * shipping, template and conversion commands also need a Yes before the rewrite starts. The
 * callback commands build their summary only when the result is marked saved.
 */
#include "publish/ui/masseditcommands.h"

#include "core/hooks.h"
#include "dialogs/failurebox.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventoryposter.h"
#include "listing/postertable.h"
#include "listing/ui/advancedshippingform.h"
#include "listing/ui/postingdialogs.h"
#include "listing/ui/returnpolicyform.h"
#include "listing/ui/storecatform.h"
#include "platform/dialogs.h"
#include "publish/convertformat.h"
#include "publish/massedits.h"

#include <optional>

namespace bm {

void masseditreturnpolicy()
{
    if (!inventoryselectionshown())
        return;
    // The details start from the listing the poster holds (none before it was first opened), so
    // that a text typed there need not be typed again.
    const Grid& poster = postgrid();
    // The cell is read only if both its row and its column exist in the poster grid; otherwise the
    // dialog starts from an empty text.
    const std::optional<ReturnPolicyChoice> choice = askreturnpolicy(
        poster.Rows() > postrow::ReturnPolicy && poster.Cols() > kValueCol
            ? poster.TextMatrix(postrow::ReturnPolicy, kValueCol)
            : QString());
    if (!choice)
        return;
    // The same text and policy go into every listing the callback is handed, so it ignores the row
    // and the third argument.
    const MassRewrite done =
        rewriteselecteditems(QStringLiteral("the return policy edit"), [&](Grid& listing, int, const QString&) {
            setreturnpolicy(listing, choice->text, choice->policy);
        });
    if (!done.saved)
        return;
    showFailures(massRewriteTold(done, donemessage(done), QStringLiteral("Mass Edit Return Policy")));
}

void masseditadvshipping()
{
    if (!inventoryselectionshown())
        return;
    // Two items: the dialog then asks the charge of each further item too.
    const QString fragment = buildadvshipfields(2, QString());
    // An empty fragment ends the command before the question, so no listing is rewritten with an
    // empty setting.
    if (fragment.isEmpty())
        return;
    if (dialogs().message(QStringLiteral("Apply Advanced Shipping Options to Selected Item(s)?"),
                          QStringLiteral("Confirm Mass Edit Advanced Shipping"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    const MassRewrite done =
        rewriteselecteditems(QStringLiteral("the advanced shipping edit"), [&](Grid& listing, int, const QString&) {
            setadvancedshipping(listing, fragment);
        });
    if (!done.saved)
        return;
    showFailures(massRewriteTold(done, donemessage(done), QStringLiteral("Mass Edit Advanced Shipping")));
}

void changetemplateselected()
{
    if (!inventoryselectionshown())
        return;
    const QString path = choosetemplatefile();
    // An empty path does not end the command: it turns the question into one about clearing, and
    // after a Yes the empty path itself goes to changeTemplateOfSelected. Any answer but Yes stops
    // here.
    const bool clearing = path.isEmpty();
    if (dialogs().message(clearing ? QStringLiteral("Clear Template File for Selected Items?")
                                   : QStringLiteral("Change Template File for Selected Items?"),
                          clearing ? QStringLiteral("Confirm Clear Template File")
                                   : QStringLiteral("Confirm Change Template File"),
                          MsgButtons::YesNo, MsgIcon::None)
        != MsgResult::Yes)
        return;
    showFailures(changeTemplateOfSelected(path));
}

void convertselecteditems()
{
    if (!inventoryselectionshown())
        return;
    const ConvertChoice choice = showconvertform();
    FormatConversion to{QString(), QString(), choice.duration, choice.factor, QString()};
    // Fills in the type and code that belong together: format 2, for example, gives "Fixed Price"
    // with "9". A store target also needs a category, and any format other than 1 to 3 ends the
    // command before the question.
    switch (choice.format) {
    case 1:
        to.type = QStringLiteral("Regular");
        to.code = QStringLiteral("0");
        break;
    case 2:
        to.type = QStringLiteral("Fixed Price");
        to.code = QStringLiteral("9");
        break;
    case 3:
        to.type = QStringLiteral("Store");
        to.code = QStringLiteral("7");
        to.storecategory = choosestorecategory();
        if (to.storecategory.isEmpty())
            return;
        break;
    default:
        return;
    }
    if (dialogs().message(QStringLiteral("Convert Selected Items to ") + to.type + QStringLiteral(" Auction Format?"),
                          QStringLiteral("Confirm Convert Items"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // Each call gets one listing and its inventory row. It converts the listing in memory from the
    // row's old prices and leaves the new path and the row's update in step for the rewriter.
    const MassRewrite done = rewriteselectedlistings(
        QStringLiteral("the format conversion"), [&](Grid& listing, int row, const QString&, ListingRewrite& step) {
            Grid& inventory = inventorygrid();
            const QString item = invcell(inventory, row, invcol::Item);
            // Of the target format already, or its title is taken there by another item.
            if (inventoryrowoffile(inventory, item, to.type, -1) >= 0) {
                // This listing is left out and its row keeps its type and prices, because the
                // callback returns before setting step.saved; the return does not end the run for
                // the other rows.
                step.save = false;
                return;
            }
            ConvertedPrices prices;
            const QString type = convertlistingformat(listing, to, invcell(inventory, row, invcol::StartPrice),
                                                      invcell(inventory, row, invcol::BinPrice), prices);
            step.path = inventorylistingpath(item, type);
            // The row changes in a callback of its own because item and type together name the
            // listing's file: a new type set before the save would point the row at a file not yet
            // written. Type and prices are captured by value, being locals of this call.
            step.saved = [&inventory, row, type, prices] {
                setinvcell(inventory, row, invcol::Type, type);
                setinvcell(inventory, row, invcol::StartPrice, prices.start);
                setinvcell(inventory, row, invcol::BinPrice, prices.binprice);
            };
        });
    if (!done.saved)
        return;
    showFailures(massRewriteTold(done,
                      QStringLiteral("Converted Auction Format for %1 of %2 Selected Items").arg(done.changed).arg(done.selected),
                      QStringLiteral("Conversion Applied")));
}

} // namespace bm
