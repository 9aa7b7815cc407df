#include "publish/massedits.h"

#include "core/windowstate.h"
#include "inventory/inventorygrid.h"
#include "listing/postercommands.h"
#include "listing/postertable.h"
#include "platform/dialogs.h"

namespace bm {

bool inventoryselectionshown()
{
    return windowstate().workarea.shows(WorkAreaGrid::Inventory) && inventorygrid().SelectedRows() > 0;
}

void reportmassrewrite(const MassRewrite& done, const QString& text, const QString& title)
{
    windowstate().status.setText(QStringLiteral("Done"));
    showrewritefailures(done);
    dialogs().message(text, title, MsgButtons::OkOnly, MsgIcon::Information);
}

QString donemessage(const MassRewrite& done)
{
    // Edits whose closing word is a plain "Done!" count what failed in it, so it never reads as a
    // full success after the list of listings that could not be changed.
    if (done.failed.isEmpty())
        return QStringLiteral("Done!");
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
    listing.setTextMatrix(AdvancedShipping, kCodeCol, fragment);
    listing.setTextMatrix(ShippingFirst, kValueCol, QString());
    listing.setTextMatrix(ShippingFirst, kCodeCol, QString());
    listing.setTextMatrix(ShippingAdditional, kValueCol, QString());
}

void changetemplateselected()
{
    if (!inventoryselectionshown())
        return;
    const QString path = choosetemplatefile();
    const bool clearing = path.isEmpty();
    if (dialogs().message(clearing ? QStringLiteral("Clear Template File for Selected Items?")
                                   : QStringLiteral("Change Template File for Selected Items?"),
                          clearing ? QStringLiteral("Confirm Clear Template File")
                                   : QStringLiteral("Confirm Change Template File"),
                          MsgButtons::YesNo, MsgIcon::None)
        != MsgResult::Yes)
        return;
    const MassRewrite done = rewriteselecteditems(
        QStringLiteral("the template change"), [&](Grid& listing, int, const QString&) { settemplatefile(listing, path); });
    if (!done.saved)
        return;
    reportmassrewrite(done, QStringLiteral("Changed Template for %1 of %2 Selected Items").arg(done.changed).arg(done.selected),
               QStringLiteral("Inventory Changes Applied"));
}

} // namespace bm
