/*
 * Fills the poster's command table and carries out the commands that start or copy a listing, save
 * defaults, convert the type or upload pictures. A toolbar key looked up in the table runs its
 * handler, which asks or tells the seller through dialogs() and leaves the work to the listing
 * code. Failures come back as values and are shown here. The handlers share the state in
 * listingg() and postermodel(), so a new listing that does not come about has to put back what was
 * changed for it.
 */
#include "listing/ui/postertoolbar.h"

#include "core/globals.h"
#include "dialogs/failurebox.h"
#include "ftp/pictureupload.h"
#include "listing/listingglobals.h"
#include "listing/postdefaults.h"
#include "listing/postercommands.h"
#include "listing/posterconversions.h"
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "listing/ui/auctiontypeselectorform.h"
#include "listing/ui/scheduleform.h"
#include "platform/dialogs.h"
#include "publish/ui/nextitempreview.h"
#include "publish/ui/postcommand.h"

namespace bm {

namespace postertoolbar_detail {

const QString kOwner = QStringLiteral("listing");

void forgotToSave()
{
    dialogs().message(QStringLiteral("You forgot to save current Auction!"), QStringLiteral("Operation Aborted"),
                      MsgButtons::OkOnly, MsgIcon::Exclamation);
}

// The handler alone decides what runs; `procedure` is just stored beside it and can differ, as
// "CreateAuction" runs CreateAuction_Click but carries "selectauctiontype".
void own(const QString& key, std::function<void()> handler, const QString& procedure)
{
    postercommands().add({key, QString(), QKeySequence(), std::move(handler), {}, kOwner, procedure});
}

void uploadPixes()
{
    if (!haspixestoupload()) {
        dialogs().message(QStringLiteral("There are no Pixes to Upload"), QStringLiteral("Upload Aborted"),
                          MsgButtons::OkOnly, MsgIcon::Information);
        return;
    }
    showFailures(uploadpostpixes().all());
}

// A conversion menu entry: the seller confirms it first.
void convertTo(const QString& type)
{
    // The question is passed in as a callback, so convertPoster decides whether and what to ask;
    // any answer but Yes counts as a refusal.
    const std::optional<Failure> refused = convertPoster(type, [](const QString& question, const QString& title) {
        return dialogs().message(question, title, MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes;
    });
    if (refused)
        showFailure(*refused);
}

} // namespace postertoolbar_detail

namespace pcd = postertoolbar_detail;

void registerpostercommands()
{
    CommandTable& table = postercommands();
    // Each new poster window registers again, so the table is emptied first.
    table.clear();
    // The keys must match those of the toolbar items exactly: the window ignores a click whose key
    // is not in the table, without a message.
    pcd::own(QStringLiteral("SaveDefaults"), savepostdefaults, QStringLiteral("savepostdefaults"));
    pcd::own(QStringLiteral("CreateAuction"), CreateAuction_Click, QStringLiteral("selectauctiontype"));
    pcd::own(QStringLiteral("PostAuction"), postcurrentitem, QStringLiteral("postcurrentitem"));
    pcd::own(QStringLiteral("Upload Pixes"), pcd::uploadPixes, QStringLiteral("uploadpostpixes"));
    pcd::own(QStringLiteral("previewnext"), previewnextitem, QStringLiteral("previewnextitem"));
    pcd::own(QStringLiteral("ScheduledPost"), showscheduleform, QStringLiteral("scheduleform"));
    pcd::own(QStringLiteral("Dupe"), Dupe_Click, QStringLiteral("Dupe"));
    pcd::own(QStringLiteral("Convertstore"), [] { pcd::convertTo(QStringLiteral("Store")); }, QStringLiteral("converttostore"));
    pcd::own(QStringLiteral("Convertreg"), [] { pcd::convertTo(QStringLiteral("Regular")); }, QStringLiteral("converttoreg"));
    pcd::own(QStringLiteral("Convertfixed"), [] { pcd::convertTo(QStringLiteral("Fixed Price")); },
             QStringLiteral("converttofixed"));
    pcd::own(
        QStringLiteral("Inventory"),
        [] {
            // A std::function<void()> would accept Inventory_Click directly and drop its result,
            // so the lambda is what gets a failure shown.
            if (const std::optional<Failure> refused = Inventory_Click())
                showFailure(*refused);
        },
        QStringLiteral("addtoinventory"));
}

void savepostdefaults()
{
    if (dialogs().message(QStringLiteral("Save Current Settings as ") + listingg().auctiontype
                              + QStringLiteral(" Auction Default Settings ?"),
                          QStringLiteral("Confirm Save Defaults"), MsgButtons::YesNo, MsgIcon::Question)
        == MsgResult::No)
        return;
    // Not a recursion: savePostDefaults, with capitals, does the saving.
    if (const std::optional<Failure> failed = savePostDefaults())
        showFailure(*failed);
}

// True means that a type was chosen and its defaults loaded; a failed load gives false just like a
// cancel.
bool selectauctiontype()
{
    ListingGlobals& lg = listingg();
    PosterModel& model = postermodel();
    const QString inventory = QStringLiteral("Inventory");
    // Read before the button is untied, so that both texts can be put back at the end.
    const QString caption = model.toolbar().caption(inventory);
    const QString tooltip = model.tooltip(inventory);
    setinventorybuttonuntied();
    bool chosen = false;
    {
        auctiontypeselectorform selector;
        const QString shown = lg.auctiontype;
        selector.preset(lg.auctiontype);
        // A flag left set earlier, for instance by Escape during a run, would otherwise read as a
        // cancel.
        g().dialogcancelled = false;
        dialogs().exec(selector);
        // Must be read before the selector goes out of scope, because its unloading sets the flag
        // again.
        chosen = !g().dialogcancelled;
        if (chosen) {
            // loadpostdefaults takes no argument, so the new type is set first. If "Regular" was
            // shown, "Store" is picked and the load fails, the type goes back to "Regular" and the
            // result is false.
            lg.auctiontype = selector.chosentype();
            // Defaults that failed to load changed nothing in the grid: it still shows the listing
            // of the type before, which is checked and saved as what it is.
            if (loadpostdefaults()) {
                lg.listingfile.clear();
            } else {
                lg.auctiontype = shown;
                chosen = false;
            }
            // Runs after a failed load too, when the type shown before is already back in place.
            enablepostertoolbar();
            model.placeGrid(postrow::Title, 0);
        }
        g().dialogcancelled = false;
    }   // the selector unloads here, which leaves dialogcancelled set, as every unloading does
    if (!chosen) {
        // Nothing was started: the listing shown stays tied to its inventory item.
        model.toolbar().setCaption(inventory, caption);
        model.setTooltip(inventory, tooltip);
    }
    return chosen;
}

void CreateAuction_Click()
{
    // Checked before anything is changed, so a refusal leaves the open listing as it was.
    if (!checkadd()) {
        pcd::forgotToSave();
        return;
    }
    ListingGlobals& lg = listingg();
    const QString edittitle = lg.edittitle;
    const int editinventoryrow = lg.editinventoryrow;
    lg.edittitle.clear();
    lg.prepostsessionid.clear();
    lg.editinventoryrow = 0;
    // False covers both a cancel and defaults that failed to load; either way the listing shown
    // gets back its title and inventory row.
    if (!selectauctiontype()) {
        lg.edittitle = edittitle;
        lg.editinventoryrow = editinventoryrow;
    }
}

void Dupe_Click()
{
    if (!checkadd()) {
        pcd::forgotToSave();
        return;
    }
    ListingGlobals& lg = listingg();
    // Row 0 means tied to no inventory item. The grid itself is not touched, which is how the copy
    // keeps the content.
    lg.editinventoryrow = 0;
    // The copy is a listing of its own: posting it must not finish the original's pre-posted session.
    lg.prepostsessionid.clear();
    setinventorybuttonuntied();
    postermodel().placeGrid(postrow::Title, 0);
}

} // namespace bm
