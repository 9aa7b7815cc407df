/*
 * Sets which poster toolbar buttons are enabled and what the Inventory button says, all through
 * the poster model. That button's caption doubles as state: the tied and untied setters write it,
 * and checkadd reads it back to tell whether the listing still has to be added.
 */
#include "listing/postercommands.h"

#include "core/globals.h"
#include "core/hooks.h"
#include "listing/listingglobals.h"
#include "listing/postermodel.h"

namespace bm {

namespace postercommands_detail {

// checkadd compares the caption with this text exactly, leading blanks included, so the untied
// setter has to write this same constant.
const QString kAddCaption = QStringLiteral("  Add to Inventory");

// The five buttons that need a listing type.
const char* const kTypeButtons[] = {"SaveDefaults", "PostAuction", "Inventory", "ScheduledPost", "Dupe"};

} // namespace postercommands_detail

namespace pcd = postercommands_detail;

CommandTable& postercommands()
{
    static CommandTable table;
    return table;
}

void initpostertoolbar()
{
    postermodel().reset();
    setinventorybuttonuntied();
}

void enablepostertoolbar()
{
    CommandModel& toolbar = postermodel().toolbar();
    const bool typed = !listingg().auctiontype.isEmpty();
    for (const char* key : pcd::kTypeButtons)
        toolbar.setEnabled(QString::fromLatin1(key), typed);
    toolbar.setEnabled(QStringLiteral("CreateAuction"), true);
}

void setinventorybuttonuntied()
{
    PosterModel& model = postermodel();
    model.toolbar().setCaption(QStringLiteral("Inventory"), pcd::kAddCaption);
    model.setTooltip(QStringLiteral("Inventory"), QStringLiteral("Add Current Item Inventory"));
}

void setinventorybuttontied()
{
    PosterModel& model = postermodel();
    model.toolbar().setCaption(QStringLiteral("Inventory"), QStringLiteral("Update Inventory"));
    model.setTooltip(QStringLiteral("Inventory"), QStringLiteral("Save Changes to Inventory Database"));
}

bool checkadd()
{
    const CommandModel& toolbar = postermodel().toolbar();
    const QString inventory = QStringLiteral("Inventory");
    if (!toolbar.isEnabled(inventory))
        return true;
    return toolbar.caption(inventory) != pcd::kAddCaption;
}

std::optional<Failure> Inventory_Click()
{
    std::optional<Failure> refused = hooks().inventory.addtoinventory();
    // The row number decides, not the answer: even after a refusal the button is tied when
    // editinventoryrow is 1 or more.
    if (listingg().editinventoryrow >= 1)
        setinventorybuttontied();
    return refused;
}

} // namespace bm
