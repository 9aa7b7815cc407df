#include "publish/relist.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "inventory/inventorygrid.h"
#include "platform/escapes.h"
#include "publish/inventoryposting.h"
#include "publish/listedjournal.h"
#include "publish/posting.h"
#include "publish/relistdata.h"
#include "publish/sellformbodies.h"
#include "web/browsersignin.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <QDate>

namespace bm {

namespace relist_detail {

QString fetch(const QString& address)
{
    return inetGetText(*getnetform().Inet9, address);
}

QString withitem(QString address, const QString& itemnumber)
{
    // The record's number came from eBay's pages: sent as the text it is, never as more fields.
    return address.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(itemnumber));
}

QString withsession(QString address, const QString& sessionid)
{
    return address.replace(QStringLiteral("[SESSIONID]"), sessionfield(sessionid));
}

// The listing eBay says the item was relisted as already, from its page saying so; "" for any other
// page.
QString relistedalreadyas(const QString& page)
{
    return parsepagevalue(page, QStringLiteral("relist_already"), false, false).trimmed();
}

// Whether the shown folder's records are on screen (not the inventory, not the archive).
bool recordsshown()
{
    return windowstate().workarea.shows(WorkAreaGrid::Folder);
}

} // namespace relist_detail

namespace rld = relist_detail;

bool passesstockchecks(const QString& title, int& outofstock, int& alreadyup)
{
    if (!isinstock(title)) {
        ++outofstock;
        return false;
    }
    if (!isnotupforsale(title)) {
        ++alreadyup;
        return false;
    }
    return true;
}

QString& postitemnumber()
{
    static QString number;
    return number;
}

bool hasrelistcredit(const QString& page)
{
    if (settings().dontrelistwithoutcredit == 0)
        return true;
    for (int column = 1; column <= 4; ++column) {
        const QString marker = getebayvar(QStringLiteral("relist_credit"), column);
        if (!marker.isEmpty() && page.contains(marker, Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString relistpart1(const QString& itemnumber)
{
    if (g().dialogcancelled)
        return QString();
    try {
        const QString address = sitefix(rld::withitem(getebayvar(QStringLiteral("relist_url"), 1), itemnumber));
        const QString received = rld::fetch(address);
        TroubleshootingDump(QStringLiteral("relist1.htm"), received);
        const QString page = normalizehtml(received);
        // eBay's sign-in page carries no credit notice: an expired sign-in must not read as an item
        // without the relist credit, so the sign-in page is recognised first.
        const QString signin = getebayvar(QStringLiteral("signin_good"), 1);
        if (!signin.isEmpty() && page.contains(signin))
            return QString();
        // eBay relists a listing once: a relist whose answer was lost went up, as the page names.
        if (const QString already = rld::relistedalreadyas(page); !already.isEmpty()) {
            postitemnumber() = already;
            return kAlreadyRelisted;
        }
        // Only the relist form itself tells of a missing credit: a page without the form's session
        // (an error or maintenance page, one cut short) was not read, and marks nothing.
        const QString session = parsepagevalue(page, QStringLiteral("post_sessionid"), false, false);
        if (!hasrelistcredit(page))
            return session.isEmpty() ? QString() : QStringLiteral("NoCredit");
        return session;
    } catch (const std::exception&) {
        return QString();
    }
}

bool submissionanswered(const QString& page)
{
    if (!pageiswhole(page))
        return false;
    for (const QString& marker : {getebayvar(QStringLiteral("signin_good"), 1), getebayvar(QStringLiteral("signinurl"), 4)}) {
        if (!marker.isEmpty() && page.contains(marker))
            return false;
    }
    return true;
}

bool relistpart2(const QString& sessionid, const QString& itemnumber, bool* answered)
{
    if (answered)
        *answered = false;
    if (g().dialogcancelled)
        return false;
    try {
        const QString address =
            sitefix(rld::withsession(rld::withitem(getebayvar(QStringLiteral("relist_url"), 2), itemnumber), sessionid));
        QString page = normalizehtml(rld::fetch(address));
        TroubleshootingDump(QStringLiteral("relist2.htm"), page);
        if (page.contains(kSyiErrorMarker)) {
            // eBay wants its follow-up page seen before it takes the relist again; once only.
            const QString followup = sitefix(rld::withsession(getebayvar(QStringLiteral("post_part3"), 4), sessionid));
            TroubleshootingDump(QStringLiteral("relist_prefill.htm"), rld::fetch(followup));
            page = normalizehtml(rld::fetch(address));
            TroubleshootingDump(QStringLiteral("relist2.htm"), page);
        }
        const QString success = getebayvar(QStringLiteral("relist_url"), 3);
        const QString already = rld::relistedalreadyas(page);
        if ((!success.isEmpty() && page.contains(success)) || !already.isEmpty()) {
            postitemnumber() = already.isEmpty() ? parsepagevalue(page, QStringLiteral("post_itemnumber"), false, false) : already;
            if (answered)
                *answered = true;
            return true;
        }
        if (answered)
            *answered = submissionanswered(page);
        if (fromgrid().SelectedRows() == 1)
            shellx(troubleshootingPath(QStringLiteral("relist2.htm")), QStringLiteral("open"));
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool canRelistSelected()
{
    return rld::recordsshown() && fromgrid().SelectedRows() > 0;
}

std::vector<Failure> relistSelected()
{
    std::vector<Failure> told;
    if (!canRelistSelected())
        return told;
    Grid& records = fromgrid();
    const int n = records.SelectedRows();
    const std::vector<int> rows = records.selectedRowsTopDown();
    int relisted = 0;
    int nocredit = 0;
    int outofstock = 0;
    int alreadyup = 0;
    QString unrecorded;
    std::optional<Failure> unsaved;
    {
        BusyScope busy;
        if (settings().failifalreadyup == 1)
            loadcurrentforcheck();
        webg().postinginprogress = true;
        ListedJournal journal(ListedRun::Relist);
        const auto finish = [&journal, &unrecorded, &unsaved, &relisted] {
            // The marks and the relist data reach the disk; then the journal that held them
            // meanwhile is no longer needed.
            const bool marks = saveFolderIfChanged(g().currentfolderkey, unsaved);
            if ((relisted == 0 || saverelistdata()) && marks)
                journal.closed();
            unrecorded = journal.failure();
            webg().postinginprogress = false;
            isrunninggrid().setRows(0);
            // A stop that came during the last record must not stop the seller's next command.
            g().dialogcancelled = false;
        };
        if (!ebaysignedin()) {
            finish();
            if (unsaved)
                told.push_back(*unsaved);
            return told;
        }
        g().dialogcancelled = false;
        StatusLineModel& status = windowstate().status;
        const QString today = formatstatusdate(QDate::currentDate());
        try {
            for (const int row : rows) {
                postitemnumber().clear();
                // A journal that could not be written stops the run before its next record.
                if (std::exchange(g().dialogcancelled, false) || !journal.failure().isEmpty())
                    break;
                const QString item = records.text(row, u"Item #").trimmed();
                const QString title = records.text(row, u"Description");
                if (!passesstockchecks(title, outofstock, alreadyup))
                    continue;
                if (item.isEmpty())
                    continue;
                status.setText(QStringLiteral("Relisting Item #") + item);
                journal.setitem(listedrecord(records, row));
                // A relist an earlier run sent without reading eBay's answer is sent again as it was.
                const QString pending = journal.pendingsession();
                const QString result = pending.isEmpty() ? relistpart1(item) : pending;
                if (result.isEmpty())
                    continue;
                // The listing is up as postitemnumber(): recorded as eBay confirmed it.
                const auto recordrelist = [&] {
                    ListedEntry entry = journal.item();
                    entry.itemnumber = postitemnumber();
                    entry.status = QStringLiteral("ReListed - ") + postitemnumber();
                    entry.statusdate = today;
                    journal.listed(entry);
                    records.setText(row, u"Status", entry.status);
                    records.setText(row, u"Status Date", today);
                    ++relisted;
                    noterunning(title);
                    addrelistdata(postitemnumber(), item, entry.vendorid, entry.stockid, entry.reserve, title);
                };
                if (result == QLatin1String("NoCredit")) {
                    records.setText(row, u"Status", QStringLiteral("ReList Credit UnAvailable"));
                    records.setText(row, u"Status Date", today);
                    ++nocredit;
                } else if (result == kAlreadyRelisted) {
                    recordrelist();
                } else if (bool answered = false; journal.sending(result) && relistpart2(result, item, &answered)) {
                    recordrelist();
                } else if (answered) {
                    // eBay refused the session: a later run starts from a new one.
                    journal.answered();
                }
            }
        } catch (const std::exception&) {
            // Records marked so far keep their marks; the window comes back as it was.
            finish();
            if (unsaved)
                told.push_back(*unsaved);
            return told;
        }
        windowstate().progress.setValue(0);
        busy.setExitStatusText(QString());
        finish();
    }
    const QString summary = QStringLiteral("Successfully Relisted %1 of %2 Selected Items").arg(relisted).arg(n);
    const auto tell = [&told](const QString& text, const QString& title) {
        told.push_back(Failure::inMessageBox(text, title, MsgIcon::Information));
    };
    // The folder that kept none of the marks is the box: the count relisted goes with it, and the
    // journal that still holds the marks finishes them at the next start.
    if (unsaved)
        // A journal that could not be written either goes in the same box: one disk refused both.
        told.push_back(unrecorded.isEmpty() ? unsaved->followedBy(summary)
                                            : unsaved->followedBy(summary).followedBy(QStringLiteral("Error # | ") + unrecorded));
    else
        tell(summary, QStringLiteral("Relisting Complete"));
    if (nocredit > 0)
        tell(QStringLiteral("Relist Credit Not Available on %1 of %2 Selected Item(s)").arg(nocredit).arg(n),
             QStringLiteral("Not Relisted"));
    if (outofstock > 0)
        tell(QStringLiteral("Out of Stock for %1 Selected Item(s)").arg(outofstock), QStringLiteral("Not Relisted"));
    if (alreadyup > 0)
        tell(QStringLiteral("%1 Selected Item(s) Already Up for Sale").arg(alreadyup), QStringLiteral("Not Relisted"));
    if (!unrecorded.isEmpty() && !unsaved)
        told.push_back(Failure::inMessageBox(QStringLiteral("Error # | ") + unrecorded,
                                             QStringLiteral("Error Relisting Selected Items"), MsgIcon::Exclamation));
    return told;
}

std::optional<Failure> relistWithChanges()
{
    Grid& records = fromgrid();
    if (!canRelistSelected())
        return std::nullopt;
    if (records.SelectedRows() > 1)
        return Failure::inMessageBox(QStringLiteral("You can Only Relist One Item at a time if you are making changes. "
                                                    "You have more than one item selected."),
                                     QStringLiteral("More than One Item Selected"), MsgIcon::Exclamation);
    const int row = records.SelectedRow(0);
    const QString item = records.text(row, u"Item #").trimmed();
    webg().postinginprogress = true;
    try {
        g().pageloaded = false;
        if (!webbrowsersignin()) {
            webg().postinginprogress = false;
            return std::nullopt;
        }
        const QString address = sitefix(rld::withitem(getebayvar(QStringLiteral("relist_url"), 1), item));
        g().pageloaded = false;
        hooks().mainwindow.showbrowser(address);
        records.setText(row, u"Status", QStringLiteral("ReListed"));
        records.setText(row, u"Status Date", formatstatusdate(QDate::currentDate()));
    } catch (const std::exception&) {
        windowstate().status.setText(QStringLiteral("ReListing Failed..."));
    }
    webg().postinginprogress = false;
    return std::nullopt;
}

} // namespace bm
