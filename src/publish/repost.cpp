#include "publish/repost.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "inventory/inventorygrid.h"
#include "platform/escapes.h"
#include "publish/inventoryposting.h"
#include "publish/listedjournal.h"
#include "publish/posting.h"
#include "publish/relist.h"
#include "publish/relistdata.h"
#include "publish/sellformbodies.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <optional>
#include <stdexcept>

namespace bm {

namespace repost_detail {

QString fetch(const QString& address)
{
    return inetGetText(*getnetform().Inet9, address);
}

QString address(int column, const QString& itemnumber, const QString& sessionid = QString())
{
    QString a = getebayvar(QStringLiteral("repost_url"), column);
    a.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(itemnumber));
    a.replace(QStringLiteral("[SESSIONID]"), sessionfield(sessionid));
    return sitefix(a);
}

// The re-post form of an item: its session id, "" when eBay gave none.
QString repostform(const QString& itemnumber)
{
    const QString received = fetch(address(1, itemnumber));
    TroubleshootingDump(QStringLiteral("repost_part1.htm"), received);
    return parsepagevalue(received, QStringLiteral("post_sessionid"), false, false);
}

// The re-post submitted: the new item number (empty when the confirmation shows none), or nothing
// when eBay did not confirm it; `answered` tells whether eBay's own answer was read.
std::optional<QString> repostsubmit(const QString& itemnumber, const QString& sessionid, bool& answered)
{
    answered = false;
    const QString submit = address(2, itemnumber, sessionid);
    QString page = normalizehtml(fetch(submit));
    TroubleshootingDump(QStringLiteral("repost_part2.htm"), page);
    if (page.contains(kSyiErrorMarker)) {
        QString followup = getebayvar(QStringLiteral("post_part3"), 4);
        followup.replace(QStringLiteral("[SESSIONID]"), sessionfield(sessionid));
        TroubleshootingDump(QStringLiteral("relist_prefill.htm"), fetch(sitefix(followup)));
        page = normalizehtml(fetch(submit));
        TroubleshootingDump(QStringLiteral("repost_part2.htm"), page);
    }
    const QString success = getebayvar(QStringLiteral("repost_url"), 3);
    if (success.isEmpty() || !page.contains(success)) {
        answered = submissionanswered(page);
        return std::nullopt;
    }
    answered = true;
    return parsepagevalue(page, QStringLiteral("post_itemnumber"), false, false);
}

} // namespace repost_detail

namespace rpd = repost_detail;

std::vector<Failure> repostSelected()
{
    std::vector<Failure> told;
    if (!canRelistSelected())
        return told;
    Grid& records = fromgrid();
    const std::vector<int> rows = records.selectedRowsTopDown();
    const int n = static_cast<int>(rows.size());
    int reposted = 0;
    int outofstock = 0;
    int alreadyup = 0;
    std::optional<Failure> unsaved;
    {
        BusyScope busy;
        if (settings().failifalreadyup == 1)
            loadcurrentforcheck();
        // Re-posting cannot be stopped: a stop pressed meanwhile must not outlive it to stop the
        // seller's next command.
        const struct StopForgotten {
            ~StopForgotten() { g().dialogcancelled = false; }
        } forgotten;
        ListedJournal journal(ListedRun::Repost);
        // The marks and the relist data reach the disk; then the journal that held them meanwhile is
        // no longer needed.
        const auto save = [&journal, &reposted, &unsaved] {
            const bool marks = saveFolderIfChanged(g().currentfolderkey, unsaved);
            if ((reposted == 0 || saverelistdata()) && marks)
                journal.closed();
        };
        if (!ebaysignedin()) {
            isrunninggrid().setRows(0);
            return told;
        }
        try {
            for (const int row : rows) {
                const QString item = records.text(row, u"Item #").trimmed();
                const QString title = records.text(row, u"Description");
                if (!passesstockchecks(title, outofstock, alreadyup))
                    continue;
                windowstate().status.setText(QStringLiteral("Re-Posting Item #") + item);
                journal.setitem(listedrecord(records, row));
                std::optional<QString> number;
                bool answered = false;
                try {
                    // A re-post an earlier run sent without reading eBay's answer is sent again as it was.
                    QString session = journal.pendingsession();
                    if (session.isEmpty())
                        session = rpd::repostform(item);
                    if (!session.isEmpty() && !journal.sending(session))
                        throw std::runtime_error(journal.failure().toStdString());
                    if (!session.isEmpty())
                        number = rpd::repostsubmit(item, session, answered);
                } catch (const TransferError&) {
                    number.reset();
                }
                if (!number) {
                    // eBay refused the session: a later run starts from a new one.
                    if (answered)
                        journal.answered();
                    records.setText(row, u"Status", QStringLiteral("Failed Re-Post"));
                    continue;
                }
                ListedEntry entry = journal.item();
                entry.itemnumber = *number;
                entry.status = QStringLiteral("Re-Posted");
                const bool written = journal.listed(entry);
                records.setText(row, u"Status", entry.status);
                noterunning(title);
                addrelistdata(*number, QString(), entry.vendorid, entry.stockid, entry.reserve, title);
                ++reposted;
                // A journal that could not be written stops the run before its next record.
                if (!written)
                    throw std::runtime_error(journal.failure().toStdString());
            }
        } catch (const std::exception& error) {
            save();
            isrunninggrid().setRows(0);
            busy.setExitStatusText(QString());
            const Failure stop = Failure::inMessageBox(QStringLiteral("Error # | ") + QString::fromLocal8Bit(error.what()),
                                                       QStringLiteral("Error Re-Posting"), MsgIcon::Exclamation);
            // A disk that refused the journal refuses the save too: one box, the save's, saying where
            // the run stopped.
            told.push_back(unsaved ? unsaved->followedBy(stop.text) : stop);
            return told;
        }
        save();
        busy.setExitStatusText(QString());
    }
    const QString summary = QStringLiteral("%1 of %2 Item(s) Successfully Reposted").arg(reposted).arg(n);
    const auto tell = [&told](const QString& text, const QString& title) {
        told.push_back(Failure::inMessageBox(text, title, MsgIcon::Information));
    };
    // The folder that kept none of the marks is the box, the count re-posted with it: the journal
    // that still holds the marks finishes them at the next start.
    if (unsaved)
        told.push_back(unsaved->followedBy(summary));
    else
        tell(summary, QStringLiteral("Items RePosted"));
    if (outofstock > 0)
        tell(QStringLiteral("Out of Stock for %1 Selected Item(s)").arg(outofstock), QStringLiteral("Not RePosted"));
    if (alreadyup > 0)
        tell(QStringLiteral("%1 Selected Item(s) Already Up for Sale").arg(alreadyup), QStringLiteral("Not RePosted"));
    isrunninggrid().setRows(0);
    return told;
}

} // namespace bm
