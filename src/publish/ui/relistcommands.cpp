/*
 * Puts the seller's consent in front of the relist and re-post runs and shows the failures they
 * return. Both runs pass the same canRelistSelected check first; relisting then asks twice and
 * re-posting once. The relist with changes asks nothing here and goes straight to its function.
 */
#include "publish/ui/relistcommands.h"

#include "core/recordgrids.h"
#include "dialogs/failurebox.h"
#include "platform/dialogs.h"
#include "publish/relist.h"
#include "publish/repost.h"

namespace bm {

void relistselecteditems()
{
    if (!canRelistSelected())
        return;
    // The count is read before the questions, so the second one can name how many records are
    // selected.
    const int n = fromgrid().SelectedRows();
    if (dialogs().message(QStringLiteral("Relist Selected Items ?"), QStringLiteral("Confirm ReList"), MsgButtons::YesNo,
                          MsgIcon::Question)
        != MsgResult::Yes)
        return;
    if (dialogs().message(QStringLiteral("Are You Sure You Want to Relist %1 Selected Items ?").arg(n),
                          QStringLiteral("Re-Confirm ReList"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    showFailures(relistSelected());
}

void relistwithchanges()
{
    // An empty optional means there is nothing to tell, and no box is shown.
    if (const std::optional<Failure> failed = relistWithChanges())
        showFailure(*failed);
}

void repostselecteditems()
{
    if (!canRelistSelected())
        return;
    if (dialogs().message(QStringLiteral("Re-Post Selected Items?"), QStringLiteral("Confirm Re-Post"), MsgButtons::YesNo,
                          MsgIcon::Question)
        != MsgResult::Yes)
        return;
    showFailures(repostSelected());
}

} // namespace bm
