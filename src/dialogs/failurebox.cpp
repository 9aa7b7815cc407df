#include "dialogs/failurebox.h"

#include "core/helpers.h"
#include "core/hooks.h"
#include "platform/dialogs.h"

namespace bm {

void showFailure(const Failure& failure)
{
    msgbox(failure.shownText(), MsgButtons::OkOnly, failure.title, failure.icon);
    switch (failure.offer) {
    case Failure::Offer::Nothing:
        break;
    case Failure::Offer::RestoreBackup:
        // The archive's restore sits beside these windows; the shared windows call only the core.
        hooks().archive.restoredata();
        break;
    case Failure::Offer::OpenPage:
        shellx(failure.page, QStringLiteral("open"));
        break;
    }
}

void showFailures(const std::vector<Failure>& told)
{
    for (const Failure& failure : told)
        showFailure(failure);
}

} // namespace bm
