#include "buyers/ui/leavefeedback.h"

#include "buyers/feedbackrecords.h"
#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "invoice/ui/invoiceform.h"
#include "platform/dialogs.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace bm {

namespace leavefeedback_detail {

constexpr int kMostRefetches = 2;
constexpr int kMostCommentSlots = 25;

bool asked(const QString& text, MsgIcon icon)
{
    return msgbox(text, MsgButtons::YesNo, QStringLiteral("Confirm Leave Feedback"), icon) == MsgResult::Yes;
}

// The seller's yes to the choice, once for positive feedback, twice for the others.
bool confirmed(const FeedbackChoice& choice, const QString& buyer)
{
    const QString type = propercase(choice.type);
    if (!asked(QStringLiteral("Leave ") + type + QStringLiteral(" Feedback for ") + buyer + QStringLiteral(" ?"),
               MsgIcon::Question))
        return false;
    if (choice.type == QLatin1String("positive"))
        return true;
    return asked(QStringLiteral("Are you sure you want to leave ") + type + QStringLiteral(" Feedback for ") + buyer
                     + QStringLiteral(" ?"),
                 MsgIcon::Critical);
}

// The selector's choice, or nothing when the seller cancelled or left type or comment empty.
std::optional<FeedbackChoice> choice()
{
    std::optional<FeedbackChoice> chosen = choosefeedback();
    if (!chosen || chosen->type.isEmpty() || chosen->comment.isEmpty())
        return std::nullopt;
    return chosen;
}

double randomdraw()
{
    return QRandomGenerator::global()->generateDouble();
}

// user ID, item number, state and phase per line; tabs and line breaks are in no eBay user ID or item number.
QList<QStringList> readlog()
{
    QList<QStringList> entries;
    const QString path = leftfeedbackpath();
    if (!QFileInfo::exists(path))
        return entries;
    for (const QString& line : decodeUtf8OrWindows1252(readWholeFile(path)).split(QStringLiteral("\r\n"))) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() == 4)
            entries.append(parts);
    }
    return entries;
}

bool signinpage(const QString& normalized, const QString& signinmark)
{
    return !signinmark.isEmpty() && normalized.contains(signinmark);
}

bool loggable(const QString& text)
{
    return !text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

// The row of the shown folder that holds the record feedback was left for: the one with its key. A
// record without a key (an older file's) is the row without one of its buyer and item: an empty key
// is no record's key, and would find the first other record without one.
int rowofitem(const Grid& shown, const QString& key, const LeaveItem& item)
{
    const int keyCol = shown.colIndexOf(col::Key);
    if (keyCol < 0)
        return -1;
    if (!key.isEmpty())
        return shown.FindRow(key, 1, keyCol, true);
    for (int row = 1; row < shown.Rows(); ++row) {
        if (shown.TextMatrix(row, keyCol).isEmpty() && shown.text(row, col::UserID) == item.userid
            && shown.text(row, col::ItemNumber) == item.itemnumber)
            return row;
    }
    return -1;
}

} // namespace leavefeedback_detail

namespace lfd = leavefeedback_detail;

QString leavefeedbackformaddress(QString tmpl, const QString& otheruserid, const QString& itemnumber)
{
    tmpl.replace(QStringLiteral("[OTHERUSERID]"), urlencode(otheruserid));
    tmpl.replace(QStringLiteral("[ITEMNUMBER]"), itemnumber);
    return tmpl;
}

QString leavefeedbacksubmitaddress(QString tmpl, const QString& userid, const QString& otheruserid,
                                   const QString& itemnumber, const QString& pass, const QString& transid,
                                   const QString& which, const QString& comment)
{
    tmpl.replace(QStringLiteral("[USERID]"), urlencode(userid));
    tmpl.replace(QStringLiteral("[OTHERUSERID]"), urlencode(otheruserid));
    tmpl.replace(QStringLiteral("[ITEMNUMBER]"), itemnumber);
    tmpl.replace(QStringLiteral("[PASS]"), pass);
    tmpl.replace(QStringLiteral("[TRANSID]"), transid);
    tmpl.replace(QStringLiteral("[WHICH]"), which);
    tmpl.replace(QStringLiteral("[COMMENT]"), urlencode(comment));
    return tmpl;
}

bool feedbackrefused(const QString& otheruserid, const QString& itemnumber)
{
    return itemnumber.contains(QLatin1String("N/A")) || itemnumber.contains(QLatin1String("BV"))
           || itemnumber.trimmed().isEmpty() || otheruserid.trimmed().isEmpty();
}

LeaveOutcome leavefeedback(const QString& otheruserid, const QString& itemnumber, const QString& which,
                           const QString& comment, bool maybeleft, const std::function<void()>& submitting)
{
    if (feedbackrefused(otheruserid, itemnumber))
        return LeaveOutcome::Refused;
    StatusLineModel& status = windowstate().status;
    try {
        const QString signinmark = getebayvar(QStringLiteral("signin_good"), 1);
        // A sign-in page in answer to either request (the session ended) is met with a sign-in and
        // the conversation again from its form page, at most twice.
        const auto signedinagain = [](int fetch) -> std::optional<LeaveOutcome> {
            if (fetch >= lfd::kMostRefetches)
                return LeaveOutcome::PageFailed;
            if (!ebaysignin())
                return LeaveOutcome::SignInFailed;
            return std::nullopt;
        };
        for (int fetch = 0;; ++fetch) {
            status.setText(QStringLiteral("Leaving ") + propercase(which) + QStringLiteral(" Feedback for ") + otheruserid
                           + QStringLiteral("..."));
            const QString received = inetGetText(
                *getnetform().Inet1,
                sitefix(leavefeedbackformaddress(getebayvar(QStringLiteral("leavefeedback_3_url"), 1), otheruserid, itemnumber)));
            TroubleshootingDump(QStringLiteral("newfeedback1.htm"), received);
            if (!pageiswhole(received))
                return LeaveOutcome::PageFailed;
            const QString page = normalizehtml(received);
            if (lfd::signinpage(page, signinmark)) {
                if (const std::optional<LeaveOutcome> stop = signedinagain(fetch))
                    return *stop;
                continue;
            }
            if (webg().ebaypass.isEmpty())
                getebaypass();
            const qsizetype at = page.indexOf(itemnumber);
            if (at < 0)
                return LeaveOutcome::NotAccepted;
            const QString transid = parsepagevalue(page.mid(at + itemnumber.size()), QStringLiteral("leavefeedback_3_transid"));
            if (transid.isEmpty())
                return maybeleft ? LeaveOutcome::LeftBefore : LeaveOutcome::NotAccepted;
            const QString address = leavefeedbacksubmitaddress(getebayvar(QStringLiteral("leavefeedback_3_url"), 3),
                                                               settings().ebayuserid, otheruserid, itemnumber,
                                                               webg().ebaypass, transid, which, comment);
            if (submitting)
                submitting();
            // From here on the feedback may be on eBay, whatever becomes of the reply.
            maybeleft = true;
            const QString reply = inetGetText(*getnetform().Inet1, sitefix(address));
            TroubleshootingDump(QStringLiteral("newfeedback2.htm"), reply);
            windowstate().progress.setValue(0);
            const QString normal = normalizehtml(reply);
            status.setText(QString());
            const QString first = getebayvar(QStringLiteral("leavefeedback_3_url"), 4);
            const QString second = getebayvar(QStringLiteral("leavefeedback_3_url"), 2);
            if ((!first.isEmpty() && normal.contains(first)) || (!second.isEmpty() && normal.contains(second)))
                return LeaveOutcome::Accepted;
            if (!pageiswhole(reply))
                return LeaveOutcome::PageFailed;
            if (!lfd::signinpage(normal, signinmark))
                return LeaveOutcome::NotAccepted;
            if (const std::optional<LeaveOutcome> stop = signedinagain(fetch))
                return *stop;
        }
    } catch (const TransferError&) {
        return LeaveOutcome::PageFailed;
    }
}

QString feedbackcommentfor(const FeedbackChoice& choice, const std::function<double()>& draw)
{
    if (choice.type != QLatin1String("positive") || !choice.randomize)
        return choice.comment;
    QStringList filled;
    for (const QString& c : choice.comments.mid(0, lfd::kMostCommentSlots))
        if (!c.trimmed().isEmpty())
            filled.append(c);
    if (filled.isEmpty())
        return choice.comment;
    const auto slot = static_cast<qsizetype>(draw() * static_cast<double>(filled.size()));
    return filled.at(std::clamp<qsizetype>(slot, 0, filled.size() - 1));
}

QString leftfeedbackpath()
{
    return g().apppath + QStringLiteral("/Feedback/_leftfeedback.dat");
}

std::optional<LoggedFeedback> loggedfeedback(const QString& userid, const QString& itemnumber)
{
    std::optional<LoggedFeedback> found;
    for (const QStringList& e : lfd::readlog())
        if (e.at(0) == userid && e.at(1) == itemnumber)
            found = LoggedFeedback{e.at(2), e.at(3) == QLatin1String("left")};
    return found;
}

void logfeedback(const QString& userid, const QString& itemnumber, const LoggedFeedback& entry)
{
    if (!lfd::loggable(userid) || !lfd::loggable(itemnumber))
        throw TableFileError(TableFileError::Kind::Unwritable, leftfeedbackpath(),
                             QStringLiteral("a user ID or item number with a line break or tab"));
    const QString path = leftfeedbackpath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray bytes = QFileInfo::exists(path) ? readWholeFile(path) : QByteArray();
    bytes += (QStringList{userid, itemnumber, entry.state, entry.left ? QStringLiteral("left") : QStringLiteral("sending")}
                  .join(QLatin1Char('\t'))
              + QStringLiteral("\r\n"))
                 .toUtf8();
    writeFileAtomically(path, bytes);
}

LeaveTally leavefeedbackfor(const QList<LeaveItem>& items, const FeedbackChoice& choice,
                            const std::function<void(int index, const QString& state)>& marked,
                            const std::function<double()>& draw)
{
    LeaveTally tally;
    const QString state = feedbackstate(choice.type);
    for (int i = 0; i < items.size(); ++i) {
        const LeaveItem& item = items.at(i);
        const QString comment = feedbackcommentfor(choice, draw);
        if (item.itemnumber.isEmpty() || !item.fgs.isEmpty())
            continue;
        // Feedback that a stopped run left is marked, not sent again.
        const std::optional<LoggedFeedback> earlier = loggedfeedback(item.userid, item.itemnumber);
        if (earlier && earlier->left) {
            marked(i, earlier->state);
            ++tally.left;
            continue;
        }
        // The intent is written only once eBay named the sale's transaction: a form page without it
        // then means that eBay took the feedback, never that there was no sale to leave it for.
        const LeaveOutcome outcome = leavefeedback(item.userid, item.itemnumber, choice.type, comment, earlier.has_value(),
                                                   [&] { logfeedback(item.userid, item.itemnumber, {state, false}); });
        if (outcome == LeaveOutcome::Accepted || outcome == LeaveOutcome::LeftBefore) {
            // Left before by a stopped run: the state that run sent. Left by this very call (eBay took
            // the submission but answered with its sign-in page): the state sent now.
            const QString leftstate = outcome == LeaveOutcome::LeftBefore && earlier ? earlier->state : state;
            logfeedback(item.userid, item.itemnumber, {leftstate, true});
            marked(i, leftstate);
            ++tally.left;
        } else if (outcome == LeaveOutcome::PageFailed) {
            tally.failure = QStringLiteral("eBay's feedback page for item ") + item.itemnumber
                            + QStringLiteral(" could not be read (newfeedback1.htm, newfeedback2.htm)");
            return tally;
        } else if (outcome == LeaveOutcome::SignInFailed) {
            tally.failure = QStringLiteral("The eBay sign-in failed");
            return tally;
        }
    }
    return tally;
}

void leavefeedbackselected()
{
    Grid& grid = fromgrid();
    if (grid.SelectedRows() == 0)
        return;
    const std::optional<FeedbackChoice> chosen = lfd::choice();
    if (!chosen || grid.SelectedRows() == 0 || !lfd::confirmed(*chosen, QStringLiteral("Selected Users")))
        return;
    BusyScope scope;
    // The records by key, as selected now: the grid may be sorted while the pages come.
    const QString current = g().currentfolderkey;
    QStringList keys;
    QList<LeaveItem> items;
    for (int i = 0; i < grid.SelectedRows(); ++i) {
        const int row = grid.SelectedRow(i);
        keys.append(grid.text(row, col::Key));
        items.append({grid.text(row, col::UserID), grid.text(row, col::ItemNumber), grid.text(row, col::FGS)});
    }
    try {
        if (!ebaysignin())
            return;
        if (webg().ebaypass.isEmpty())
            getebaypass();
        const LeaveTally tally = leavefeedbackfor(
            items, *chosen,
            [&](int index, const QString& state) {
                Grid& shown = fromgrid();
                const int row = lfd::rowofitem(shown, keys.at(index), items.at(index));
                if (row >= 1)
                    shown.setText(row, col::FGS, state);
                doevents();
            },
            lfd::randomdraw);
        windowstate().progress.setValue(0);
        windowstate().status.setText(QString());
        if (g().currentfolderkey == current)
            savefolder(current);
        const QString text = QStringLiteral("Feedback Left for ") + QString::number(tally.left) + QStringLiteral(" of ")
                             + QString::number(items.size()) + QStringLiteral(" Selected Items");
        if (tally.failure.isEmpty())
            msgbox(text, MsgButtons::OkOnly, QStringLiteral("Feedback Left"), MsgIcon::Exclamation);
        else
            msgbox(text + QStringLiteral("\r\nIncomplete: ") + tally.failure, MsgButtons::OkOnly,
                   QStringLiteral("Feedback Incomplete"), MsgIcon::Exclamation);
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), QStringLiteral("Error Leaving Feedback"));
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Leaving Feedback"));
    }
}

void leavefeedbackfrominvoice()
{
    if (!invoiceformloaded())
        return;
    invoiceform& form = getinvoiceform();
    const std::optional<FeedbackChoice> chosen = lfd::choice();
    if (!chosen || !lfd::confirmed(*chosen, form.shownuserid()))
        return;
    BusyScope scope;
    WebGlobals& wg = webg();
    wg.feedbackidle = false;
    form.settoolbarenabled(false);
    const auto setgrids = [&form](bool enabled) {
        for (const char* name : {"invoicegrid", "totalsgrid"})
            if (QWidget* w = form.findChild<QWidget*>(QLatin1String(name)))
                w->setEnabled(enabled);
    };
    setgrids(false);
    LeaveTally tally;
    bool signedin = false;
    try {
        signedin = ebaysignin();
        if (signedin) {
            if (wg.ebaypass.isEmpty())
                getebaypass();
            Grid& rows = form.items();
            QList<LeaveItem> items;
            for (int row = 1; row < rows.Rows(); ++row)
                items.append({rows.text(row, col::UserID), rows.text(row, col::ItemNumber), rows.text(row, col::FGS)});
            tally = leavefeedbackfor(
                items, *chosen, [&rows](int index, const QString& state) { rows.setText(index + 1, col::FGS, state); },
                lfd::randomdraw);
        }
    } catch (const std::exception& e) {
        tally.failure = QString::fromUtf8(e.what());
    }
    if (signedin) {
        if (!tally.failure.isEmpty())
            msgbox(QStringLiteral("Feedback Incomplete: ") + tally.failure, MsgButtons::OkOnly,
                   QStringLiteral("Feedback Failed"), MsgIcon::Exclamation);
        else if (tally.left > 0)
            msgbox(QStringLiteral("Feedback Left!"), MsgButtons::OkOnly, QStringLiteral("Feedback Left"), MsgIcon::Exclamation);
        else
            msgbox(QStringLiteral("Couldn't Leave Feedback!"), MsgButtons::OkOnly, QStringLiteral("Feedback Failed"),
                   MsgIcon::Information);
    }
    setgrids(true);
    form.settoolbarenabled(true);
    form.feedbackstatus();
    wg.feedbackidle = true;
}

} // namespace bm
