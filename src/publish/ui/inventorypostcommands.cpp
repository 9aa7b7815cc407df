#include "publish/ui/inventorypostcommands.h"

#include "dialogs/failurebox.h"
#include "inventory/inventorygrid.h"
#include "platform/dialogs.h"
#include "publish/inventoryposting.h"
#include "publish/ui/postcommand.h"

namespace bm {

namespace inventorypostcommands_detail {

// Whether the batch may start: items selected (else `noneSelected` is told) and the seller's Yes to
// `question`.
bool batchcanstart(const QString& noneSelected, const QString& question, const QString& title)
{
    if (!batchHasRows())
        return false;
    if (inventorygrid().SelectedRows() == 0) {
        dialogs().message(noneSelected, QStringLiteral("No Items Selected"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return false;
    }
    return dialogs().message(question, title, MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes;
}

} // namespace inventorypostcommands_detail

namespace ipc = inventorypostcommands_detail;

void postselecteditems()
{
    if (ipc::batchcanstart(QStringLiteral("You Must Select Items to Post in Inventory Grid"),
                           QStringLiteral("Post Selected Items?"), QStringLiteral("Confirm Post Selected Items")))
        showFailures(postSelected(selectpostcurrency).told);
}

void prepostselecteditems()
{
    if (ipc::batchcanstart(QStringLiteral("You Must Select Items to Pre-Post in Inventory Grid"),
                           QStringLiteral("Pre-Post Selected Items?"), QStringLiteral("Confirm Pre-Post Items")))
        showFailures(prepostSelected(selectpostcurrency).told);
}

void clearprepost()
{
    if (!canClearPrepost())
        return;
    if (dialogs().message(QStringLiteral("Clear Pre-Posting for Selected Items ?"), QStringLiteral("Confirm Clear Pre-Posting"),
                          MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // The marks that could not be saved are not cleared for the seller: the failure is the one box.
    if (const std::optional<Failure> unsaved = clearPrepost()) {
        showFailure(*unsaved);
        return;
    }
    dialogs().message(QStringLiteral("Pre-Posting Cleared"), QStringLiteral("Pre-Posted Items Cleared"), MsgButtons::OkOnly,
                      MsgIcon::Information);
}

} // namespace bm
