/*
 * Fetches the sell form's start page in a loop until it yields a session id or a second failure
 * ends the attempt. One counter covers both kinds of failure, a sign-in page and a page without an
 * id, so one of each also gives up.
 */
#include "listing/sellform.h"

#include "core/globals.h"
#include "listing/postermodel.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagesafety.h"
#include "web/pagetext.h"

namespace bm {

QString postpart1(std::optional<Failure>& told)
{
    const auto posterShown = [] { return postermodel().shown(); };
    int failures = 0;
    while (true) {
        const QString address = sitefix(getebayvar(QStringLiteral("post_part1"), 1));
        TroubleshootingDump(QStringLiteral("Post_Part1_url.txt"), address);
        // Tested in every round before the transfer, so a cancel set during the sign-in stops the
        // retry.
        if (g().dialogcancelled)
            return QString();
        QString page;
        try {
            page = inetGetText(*getnetform().Inet1, address);
        } catch (const TransferError&) {
            // A failed transfer goes on as an empty page and counts as a failure below instead of
            // throwing to the caller.
            page.clear();
        }
        TroubleshootingDump(QStringLiteral("Post_Part1.htm"), page);
        if (pagecarries(page, getebayvar(QStringLiteral("post_part1"), 2))) {
            if (++failures == 2) {
                if (posterShown()) {
                    told = Failure::inMessageBox(QStringLiteral("eBay is returning Sign-in Page.\n\nThere may be an "
                                                                "account status issue.\nSign in Manually and see what "
                                                                "the problem is"),
                                                 QStringLiteral("eBay Error - Sign-In Problem"), MsgIcon::Exclamation);
                    // eBay's page opens once the seller has read the box.
                    if (const QString shown = keepReceivedPage(QStringLiteral("Post_Part1.htm"), page); !shown.isEmpty())
                        told = told->openingAfter(shown);
                }
                return QString();
            }
            // The counter stays at 1 after a successful sign-in, so a second sign-in page ends the
            // loop.
            if (!ebaysignin())
                return QString();
            continue;
        }
        const QString session = parsepagevalue(normalizehtml(page), QStringLiteral("post_sessionid"));
        if (!session.isEmpty())
            return session;
        // The first page without an id is simply fetched again, with no sign-in between.
        if (++failures == 2) {
            if (posterShown())
                showreceivedpage(QStringLiteral("Post_Part1.htm"), page);
            return QString();
        }
    }
}

} // namespace bm
