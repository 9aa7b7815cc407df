#include "dialogs/failurebox.h"

#include "core/hooks.h"
#include "platform/dialogs.h"

namespace bm {

void showfailure(const Failure& failure)
{
    msgbox(failure.shownText(), MsgButtons::OkOnly, failure.title, failure.icon);
    switch (failure.offer) {
    case Failure::Offer::Nothing:
        break;
    case Failure::Offer::RestoreBackup:
        // The archive's restore sits beside these windows; the shared windows call only the core.
        hooks().archive.restoredata();
        break;
    }
}

void showfailures(const std::vector<Failure>& told)
{
    for (const Failure& failure : told)
        showfailure(failure);
}

} // namespace bm
