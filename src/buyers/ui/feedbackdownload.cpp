#include "buyers/ui/feedbackdownload.h"

#include "buyers/ui/feedbackforms.h"
#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <QColor>

namespace bm {

namespace feedbackdownload_detail {

// Page re-fetches after a sign-in before the run gives up on the page.
constexpr int kMostRefetches = 2;

const QColor& rowColour(const QString& type)
{
    static const QColor positive(230, 255, 230);
    static const QColor neutral(235, 235, 235);
    static const QColor negative(255, 220, 220);
    return type == QLatin1String("Positive") ? positive : type == QLatin1String("Neutral") ? neutral : negative;
}

void addfeedbackrow(feedbackform& form, const FeedbackEntry& e)
{
    form.addentry({{QStringLiteral("Item #"), e.itemnumber},
                   {QStringLiteral("UserID"), e.userid},
                   {QStringLiteral("Type"), e.type},
                   {QStringLiteral("Rating"), e.rating},
                   {QStringLiteral("Comment"), e.comment},
                   {QStringLiteral("Date"), e.date},
                   {QStringLiteral("R/L"), e.rl},
                   {QStringLiteral("Old"), QString()}});
    Grid& grid = form.grid();
    const int row = grid.Rows() - 1;
    for (int c = 0; c < grid.Cols(); ++c)
        grid.setCellBackColor(row, c, rowColour(e.type));
}

// The page of the run, signed in again (at most twice) when eBay answers with its sign-in page.
// Throws TransferError for a page that could not be had whole.
QString fetchpage(const QString& address, const QString& dumpName)
{
    const QString signinmark = getebayvar(QStringLiteral("signin_good"), 1);
    for (int fetch = 0;; ++fetch) {
        const QString received = inetGetText(*getnetform().Inet2, address);
        const QString page = normalizehtml(received);
        TroubleshootingDump(dumpName, page);
        if (!pageiswhole(received))
            throw TransferError(kTransferFailed, QStringLiteral("eBay's page (") + dumpName + QStringLiteral(") came incomplete"));
        if (signinmark.isEmpty() || !page.contains(signinmark))
            return page;
        if (fetch >= kMostRefetches || !ebaysignin())
            throw TransferError(kTransferFailed, QStringLiteral("eBay asked to sign in again for its page (") + dumpName + QStringLiteral(")"));
    }
}

// Sets feedbackidle on entry to the run and back whatever way it ends.
struct IdleGuard {
    IdleGuard() { webg().feedbackidle = false; }
    ~IdleGuard() { webg().feedbackidle = true; }
    IdleGuard(const IdleGuard&) = delete;
    IdleGuard& operator=(const IdleGuard&) = delete;
};

} // namespace feedbackdownload_detail

namespace fdd = feedbackdownload_detail;

namespace feedbackdownload_detail {

// The download; `problem` says why when it does not end done.
FeedbackDownload download(FeedbackMode mode, QString& problem)
{
    const bool received = mode == FeedbackMode::Received;
    const QString errorTitle =
        received ? QStringLiteral("Error Downloading Feedback Received") : QStringLiteral("Error Downloading Feedback Left");
    fdd::IdleGuard idle;
    BusyScope scope;
    // The folders and the shown one as they are now: the run works on these keys to its end.
    const QString current = g().currentfolderkey;
    const QStringList keys = statusfoldernodekeys();
    const QString unsaved = QStringLiteral("Feedback not applied: the folder shown could not be saved");
    // A folder whose load failed holds nothing to save (its load told it); it is read again at the end.
    if (gridloadedwhole(fromgrid()) && !saveFolderIfChanged(current)) {
        problem = unsaved;
        return FeedbackDownload::Failed;
    }
    doevents();
    feedbackform& form = getfeedbackform();
    const QString dumpName = received ? QStringLiteral("feedbackrcvd.htm") : QStringLiteral("feedbackleft.htm");
    try {
        RememberedFeedback remembered;
        if (received && settings().rememberlastfeedback)
            remembered = readlastfeedback().value_or(RememberedFeedback{});
        form.setWindowTitle(received ? QStringLiteral("Feedback Received") : QStringLiteral("Feedback Left"));
        form.clearentries();
        form.grid().setColWidth(form.grid().colIndexOf(u"R/L"), Twips(0));
        form.setstatus(received ? QStringLiteral("Downloading Feedback Others Left for You...")
                                : QStringLiteral("Downloading Feedback Left for Others..."));
        form.showovermain();
        QString address = getebayvar(QStringLiteral("fb_url"), received ? 1 : 2);
        address.replace(QStringLiteral("[USERID]"), urlencode(settings().ebayuserid));
        const QString page = fdd::fetchpage(sitefix(address), dumpName);
        const QList<FeedbackEntry> entries = takefeedbackentries(page, mode, remembered);
        for (const FeedbackEntry& e : entries) {
            fdd::addfeedbackrow(form, e);
            doevents();
        }
        form.fitcolumns();
        form.setstatus(QStringLiteral("Applying Feedback to Database..."));
        doevents();
        if (!entries.isEmpty()) {
            // The shown folder may have changed while the page came: its file gets those changes
            // before the feedback is applied to it.
            if (gridloadedwhole(fromgrid()) && !saveFolderIfChanged(current)) {
                problem = unsaved;
                form.setstatus(problem);
                return FeedbackDownload::Failed;
            }
            const QString failed = applyfeedback(entries, keys);
            if (!failed.isEmpty()) {
                problem = QStringLiteral("Feedback not applied: ") + failed + QStringLiteral(" could not be read or saved");
                form.setstatus(problem);
                loadfolder(current);
                return FeedbackDownload::Failed;
            }
            // Only once every folder holds the feedback: a run stopped before this reads it again.
            if (received)
                savelastfeedback(rememberedfeedbackof(entries.first()));
        }
        loadfolder(current);
        form.setstatus(QStringLiteral("Done"));
    } catch (const EbayVarsStop&) {
        problem = QStringLiteral("Incomplete: ") + dumpName + QStringLiteral(" could not be read");
        form.setstatus(problem);
        return FeedbackDownload::PageFailed;
    } catch (const TransferError& e) {
        problem = QStringLiteral("Incomplete: ") + dumpName + QStringLiteral(" could not be read");
        form.setstatus(problem);
        showFailureBox(e.number(), e.description(), errorTitle);
        return FeedbackDownload::PageFailed;
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
        showFailureBox(75, problem, errorTitle);
        return FeedbackDownload::Failed;
    }
    return FeedbackDownload::Done;
}

} // namespace feedbackdownload_detail

FeedbackDownload downloadfeedback(FeedbackMode mode)
{
    QString problem;
    const FeedbackDownload result = fdd::download(mode, problem);
    webg().feedbackproblem = problem;
    return result;
}

void downloadfeedbackreceived()
{
    downloadfeedback(FeedbackMode::Received);
}

void downloadfeedbackleft()
{
    downloadfeedback(FeedbackMode::Left);
}

void openfeedbackpage(const QString& userid)
{
    if (userid.isEmpty())
        return;
    try {
        if (g().viewmode == QLatin1String("GRID")) {
            g().viewmode = QStringLiteral("SPLIT");
            hooks().mainwindow.setviewmode();
        }
        QString address = getebayvar(QStringLiteral("feedback_url"), 3);
        address.replace(QStringLiteral("[USERID]"), urlencode(userid));
        hooks().mainwindow.navigate(address);
    } catch (const std::exception&) {
        // The page is a look-up; the seller can open it again.
    }
}

} // namespace bm
