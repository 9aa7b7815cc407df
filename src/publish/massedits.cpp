/*
 * Applies one change to the saved listings of the items selected in the inventory and turns the
 * resulting counts into messages for the seller. The setters only write cells of the listing grid
 * they are given; changeTemplateOfSelected runs one of them as the callback of
 * rewriteselecteditems and passes the outcome to massRewriteTold.
 */
#include "publish/massedits.h"

#include "core/windowstate.h"
#include "inventory/inventorygrid.h"
#include "listing/postertable.h"

namespace bm {

bool inventoryselectionshown()
{
    // Rows still selected while the work area shows another grid do not count.
    return windowstate().workarea.shows(WorkAreaGrid::Inventory) && inventorygrid().SelectedRows() > 0;
}

std::vector<Failure> massRewriteTold(const MassRewrite& done, const QString& text, const QString& title)
{
    windowstate().status.setText(QStringLiteral("Done"));
    std::vector<Failure> told;
    if (std::optional<Failure> failed = rewriteFailures(done))
        told.push_back(std::move(*failed));
    told.push_back(Failure::inMessageBox(text, title, MsgIcon::Information));
    return told;
}

QString donemessage(const MassRewrite& done)
{
    // Edits whose closing word is a plain "Done!" count what failed in it, so it never reads as a
    // full success after the list of listings that could not be changed.
    if (done.failed.isEmpty())
        return QStringLiteral("Done!");
    // With 2 listings failed out of 10 selected, the second paragraph reads "2 of 10 Selected
    // Items could not be changed".
    return QStringLiteral("Done!\n\n%1 of %2 Selected Items could not be changed").arg(done.failed.size()).arg(done.selected);
}

void settemplatefile(Grid& listing, const QString& path)
{
    listing.setTextMatrix(postrow::TemplateFile, kValueCol, path);
}

void setreturnpolicy(Grid& listing, const QString& text, const QString& policy)
{
    listing.setTextMatrix(postrow::ReturnPolicy, kValueCol, text);
    listing.setTextMatrix(postrow::ReturnPolicy, kCodeCol, policy);
}

void setadvancedshipping(Grid& listing, const QString& fragment)
{
    using namespace postrow;
    // Only the code cell takes the fragment; this row's value cell keeps its text.
    listing.setTextMatrix(AdvancedShipping, kCodeCol, fragment);
    listing.setTextMatrix(ShippingFirst, kValueCol, QString());
    listing.setTextMatrix(ShippingFirst, kCodeCol, QString());
    listing.setTextMatrix(ShippingAdditional, kValueCol, QString());
}

std::vector<Failure> changeTemplateOfSelected(const QString& path)
{
    if (!inventoryselectionshown())
        return {};
    const MassRewrite done = rewriteselecteditems(
        QStringLiteral("the template change"), [&](Grid& listing, int, const QString&) { settemplatefile(listing, path); });
    // The caller gets the same empty list as for no selection, and massRewriteTold does not put
    // "Done" on the status line.
    if (!done.saved)
        return {};
    return massRewriteTold(done, QStringLiteral("Changed Template for %1 of %2 Selected Items").arg(done.changed).arg(done.selected),
                           QStringLiteral("Inventory Changes Applied"));
}

} // namespace bm
