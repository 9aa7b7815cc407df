/*
 * Drives one posting from the poster and supplies the windows it needs. After the preview
 * question, postfromposter gets callbacks that confirm the page, ask about unsent pictures and
 * choose the currency. Failures gather in postingg() and are shown before the first two of these
 * windows and again at the end, followed by the trouble page if one was named.
 */
#include "publish/ui/postcommand.h"

#include "core/globals.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "platform/dialogs.h"
#include "publish/posting.h"
#include "publish/ui/confirmform.h"
#include "publish/ui/listingpreviewform.h"
#include "publish/ui/showerrorform.h"

#include <utility>

namespace bm {

namespace postcommand_detail {

// What the run met before the window it opens now: told before that window shows.
void tellSoFar()
{
    // The exchange empties the list as it is read, so a failure shown before one window is not
    // repeated at the next call.
    showFailures(std::exchange(postingg().told, {}));
}

} // namespace postcommand_detail

namespace pcm = postcommand_detail;

void postcurrentitem()
{
    // The preview question (unless switched off); a local preview or a cancel ends the command.
    if (askpostpreview()) {
        postfromposter(
            [](const QString& page) {
                pcm::tellSoFar();
                return showconfirmwindow(page);
            },
            [](const QStringList& unsent) {
                pcm::tellSoFar();
                return dialogs().message(QStringLiteral("These pictures did not reach the picture host:\n")
                                             + unsent.join(QLatin1Char('\n'))
                                             + QStringLiteral("\n\nPost the item without them?"),
                                         QStringLiteral("Pictures Not Sent"), MsgButtons::YesNo, MsgIcon::Question)
                       == MsgResult::Yes;
            },
            selectpostcurrency);
    } else {
        forgetpostschedule();
    }
    pcm::tellSoFar();
    // Taken and cleared in one step, so that a later post does not show this page again.
    if (const QString page = std::exchange(postingg().troublepage, QString()); !page.isEmpty())
        showtroublepage(page);
}

QString selectpostcurrency()
{
    const QString answer = inputdialog(true, QStringLiteral("Select Currency to Post With"), QStringLiteral("Post Currency"),
                                       QStringLiteral("U.S. Dollars"),
                                       {QStringLiteral("U.S. Dollars"), QStringLiteral("Canadian Dollars")});
    // A cancel counts as U.S. dollars here, so its flag must not linger for later code.
    g().dialogcancelled = false;
    return answer == QLatin1String("Canadian Dollars") ? QStringLiteral("2") : QStringLiteral("1");
}

} // namespace bm
