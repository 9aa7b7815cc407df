#include "web/refreshdriver.h"

#include "core/configfile.h"
#include "core/busyscope.h"
#include "core/curitem.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/itemrowindex.h"
#include "core/manualitems.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/textvalues.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/itempage.h"
#include "web/manualadd.h"
#include "web/netform.h"
#include "web/pagereads.h"
#include "web/pagetext.h"
#include "web/refreshselected.h"
#include "web/sellerrows.h"
#include "web/storewinners.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QColor>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bm {

namespace refreshdriver_detail {

// What the refresh must tell the seller, in the order met: the command that started it shows it
// once the closing steps are done. Kept apart from RefreshRun, which the closing steps clear.
std::vector<Failure>& refreshTold()
{
    static std::vector<Failure> told;
    return told;
}

void tell(Failure failure)
{
    refreshTold().push_back(std::move(failure));
}

std::vector<Failure> takeRefreshTold()
{
    return std::exchange(refreshTold(), {});
}

} // namespace refreshdriver_detail

namespace {

const QString kCurrentAndRecent = QStringLiteral("ST-Current & Recent");
const QColor kRefreshGreen(150, 255, 150);
// The longest the closing steps wait for the feedback download to say it has ended.
constexpr int kFeedbackWaitMs = 10 * 60 * 1000;

// The state of the one refresh that can run.
struct RefreshRun {
    bool running = false;       // from the preparation to the end of the closing steps
    bool closing = false;       // the closing steps run
    bool stopRequested = false; // Stop was pressed; outlives the closing steps' clearing of dialogcancelled
    int failedPage = 0;         // the seller-list page whose transfer failed, 0 for none
    bool unprepared = false;    // the preparation failed: the shown folder is not the refreshed one
    // The seller list was never read: the sign-in or the site's clock stopped the refresh first.
    // `unreadTold`: what stopped it told the seller already.
    bool unread = false;
    bool unreadTold = false;
    // The eBay variables table lacked a key the refresh needed: the seller was told which (or the
    // program is ending), and the refresh did not go well.
    bool tableStop = false;
    // The refreshed folder or a list of the refresh could not be written (the seller was told).
    bool saveFailed = false;
    // The undo copy of this refresh could not be made (the seller was told why): it cannot be taken
    // back, and Undo Last Refresh would bring back the data from before an earlier one.
    bool noUndoCopy = false;
    // The feedback download at the end of the refresh did not end done: why, for the status line.
    QString feedbackProblem;
    // What the command that started the refresh handed it to run.
    RefreshFollowUps followUps;
};

RefreshRun& run()
{
    static RefreshRun r;
    return r;
}

bool cancelRequested()
{
    return g().dialogcancelled || run().stopRequested;
}

// Runs one closing step; a step that fails does not keep the next ones from running.
void closingStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

// Runs a follow-up the refresh was handed, when it was handed one.
void runHanded(const std::function<void()>& followUp)
{
    if (followUp)
        followUp();
}

void setviewmodeTo(const QString& mode)
{
    g().viewmode = mode;
    hooks().mainwindow.setviewmode();
}

QString sellerlistaddress(int page, int rows)
{
    QString address = getebayvar(QStringLiteral("sellerlist_url_chunks"), 1);
    address.replace(QLatin1String("[USERID]"), urlencode(settings().ebayuserid));
    address.replace(QLatin1String("[PERIOD]"), settings().refreshperiod);
    address.replace(QLatin1String("[ROWS]"), QString::number(rows));
    address.replace(QLatin1String("[PAGE]"), QString::number(page));
    return address;
}

// The seller's own feedback score, for panel 4 of the status bar, from the first page.
void readsellerrating(const QString& page)
{
    WebGlobals& wg = webg();
    const auto tryUser = [&](const QString& userid) {
        if (!wg.sellerrating.isEmpty())
            return;
        const qsizetype at = page.indexOf(QStringLiteral("ViewFeedback&userid=") + userid);
        if (at < 0)
            return;
        getrating(page.mid(at));
        wg.sellerrating = curitem().rating;
        curitem().rating.clear();
    };
    tryUser(urlencode(settings().ebayuserid));
    tryUser(settings().ebayuserid);
    windowstate().status.setPanel(4, wg.sellerrating);
}

enum class RowsEnd { Done, Cancelled };

// The items of the seller's list merged so far in this refresh, by number.
using MergedItems = QSet<QString>;

// The rows of one page of the seller's list and the date-parse hour offset in force when it was
// fetched: its times are in the zone of the site that served it.
struct SellerListPage {
    QStringList rows;
    int hourOffset = 0;
};

} // namespace

namespace refreshdriver_detail {

// The merge's yields, paced: the first call yields, a later one only once kIntervalMs have passed
// since the last yield ended. A yield after each of thousands of rows repainted the window after each,
// and those paints cost more than the rows; a paced one still shows the progress and hears Stop.
class PacedYield
{
public:
    static constexpr int kIntervalMs = 50;
    void operator()()
    {
        if (m_since.isValid() && !m_since.hasExpired(kIntervalMs))
            return;
        doevents();
        m_since.start();
    }

private:
    QElapsedTimer m_since;
};

// Whether the seller's list can have moved up under the pages read so far, which would carry the
// first items of the page asked for next onto the page read before it, unread. Only an item leaving
// the list moves the others up, and only one that ended longer ago than the list's period leaves
// it; every item standing before that page was read already, so their end dates say whether any can
// have left. A listing added meanwhile changes the list's count, and so does an item leaving unless
// a listing is added at the same time; a changed count is taken as a move.
class SellerListMoves
{
public:
    // Items that ended within this much of the period's edge count as gone: the computer's clock may
    // be a day off eBay's (a sign-in that read eBay's time lets it), the site's hour offset shifts the
    // dates read, and the site may cut its period at a day's start.
    static constexpr std::int64_t kMarginSeconds = 3 * 86400;

    explicit SellerListMoves(int listed)
        : m_listed(listed)
    {
        bool ok = false;
        const int days = settings().refreshperiod.trimmed().toInt(&ok);
        if (ok && days >= 0)
            m_periodSeconds = std::int64_t(days) * 86400;
    }
    // A row of the list was read: `enddate` is the end date read from it, empty when it could not be read.
    void seen(const QString& enddate)
    {
        if (m_unknown)
            return;
        const std::optional<std::int64_t> end = dateTimeTextSeconds(enddate);
        if (!end) {
            m_unknown = true;
            return;
        }
        if (!m_earliestEnd || *end < *m_earliestEnd)
            m_earliestEnd = end;
    }
    // A page was fetched showing the list's count `listed`: whether the list can have moved up
    // since the page fetched before it.
    bool movedSince(int listed)
    {
        const bool countChanged = std::exchange(m_listed, listed) != listed;
        // Without eBay's time read at the sign-in the computer's clock may be any days off eBay's:
        // nothing tells how near the period's edge the items read stand.
        if (countChanged || m_unknown || !m_periodSeconds || !webg().siteoffsetchecked)
            return true;
        if (!m_earliestEnd)
            return false;
        const std::optional<std::int64_t> now = dateTimeTextSeconds(formatDateTimeText(clock().now()));
        return !now || *m_earliestEnd + *m_periodSeconds <= *now + kMarginSeconds;
    }

private:
    int m_listed;
    std::optional<std::int64_t> m_periodSeconds; // none when the period is no number of days
    std::optional<std::int64_t> m_earliestEnd;   // of the rows read, as dateTimeTextSeconds gives it
    bool m_unknown = false;                      // a row's end date could not be read
};

} // namespace refreshdriver_detail

namespace {

// Merges the rows of one page, Stop asked after each row and the event loop run after the first
// and then every few dozen milliseconds (the window paints the status line and hears a click on Stop
// there): a yield after each row repainted the grid after each, which cost several times the rows
// themselves. `onlyNew`: rows of items merged already are left out (a page read again).
RowsEnd mergepagerows(const SellerListPage& page, MergedItems& merged, refreshdriver_detail::SellerListMoves& moves,
                      bool onlyNew = false)
{
    const QStringList& rows = page.rows;
    refreshdriver_detail::PacedYield yield;
    for (const QString& text : rows) {
        const SellerRow row(text);
        const QString item = row.itemnumber();
        if (onlyNew && merged.contains(item))
            continue;
        merged.insert(item);
        parsesellerrow(row, page.hourOffset);
        // The merge may have read the item's page into curitem: still this item's end.
        const CurItem& read = curitem();
        moves.seen(!item.isEmpty() && read.itemnumber == item ? read.enddate : QString());
        yield();
        if (cancelRequested())
            return RowsEnd::Cancelled;
    }
    return RowsEnd::Done;
}

// A page of the seller's list that arrived but is not one whole: eBay's maintenance notice or
// sign-in page, an error page, garbage, a page cut short. It was not read, like a failed transfer,
// so the refresh is reported incomplete rather than done, and none of its rows is merged.
struct SellerListPageUnread : std::runtime_error {
    SellerListPageUnread()
        : std::runtime_error("the page is not a whole page of the seller's list")
    {
    }
};

// A page of the seller's list as it came and normalised.
struct SellerListFetch {
    QString raw;
    QString text;   // empty when `unchanged`
    // The page came byte for byte as the same page came before: it holds no item, and no count,
    // that was not read from that one already.
    bool unchanged = false;
};

// The seller-list page `page` as it came (`raw`), read. A session that ran out while the refresh
// read answers with the sign-in page: the seller is signed in again and the page asked for once
// more, as a checkout page is. A page that comes as `before` came (the same page read earlier,
// every row of it merged) is not normalised again.
SellerListFetch readSellerListPage(QString raw, int page, int rows, const QString& before = QString())
{
    SellerListFetch fetched;
    fetched.raw = std::move(raw);
    if (!before.isEmpty() && fetched.raw == before) {
        fetched.unchanged = true;
        return fetched;
    }
    fetched.text = normalizehtml(fetched.raw);
    const QString signInMark = getebayvar(QStringLiteral("store_additional_url"), 3);
    if (signInMark.isEmpty() || !fetched.text.contains(signInMark) || !ebaysignin())
        return fetched;
    g().inetdone = false;
    fetched.raw = inetGetText(*getnetform().Inet12, sellerlistaddress(page, rows));
    fetched.text = normalizehtml(fetched.raw);
    return fetched;
}

SellerListFetch fetchsellerlistpage(int page, int rows, const QString& before = QString())
{
    return readSellerListPage(inetGetText(*getnetform().Inet12, sellerlistaddress(page, rows)), page, rows, before);
}

// Page `page` of the seller's list asked for ahead, shown on the status line as the page being read:
// it comes while the rows of the page before are merged, so the merge's work and the page's transfer
// overlap instead of following each other. Taken (or cancelled) before the control reads anything else.
void askAhead(std::optional<PageAhead>& ahead, int page, int pages, int rows)
{
    webStatus(QStringLiteral("Reading Seller List Page ") + QString::number(page) + QStringLiteral(" of ")
              + QString::number(pages) + QStringLiteral("..."));
    ahead.emplace(*getnetform().Inet12, sellerlistaddress(page, rows));
}

// The rows of page `number` of the seller's list, cut but not merged, when the page is whole: it
// shows the list's item count, and it holds every row that count leaves for it (`rows` a page, the
// last page the rest). Rows are cut from their start marker to their end marker; a row without its
// end marker ends the cutting, so a page cut short holds fewer rows than it should. Throws
// SellerListPageUnread for any other page.
SellerListPage wholesellerlistrows(const QString& page, int number, int rows)
{
    const int hourOffset = webg().dateparsehouroffset;
    const QString notice = getebayvar(QStringLiteral("signinurl"), 4);
    if (!notice.isEmpty() && page.contains(notice))
        throw SellerListPageUnread();
    const std::optional<int> total = sellerlisttotal(page);
    if (!total)
        throw SellerListPageUnread();
    const QString start = getebayvar(QStringLiteral("sellerlist_getdata"), 1);
    const QString end = getebayvar(QStringLiteral("sellerlist_getdata"), 2);
    QStringList cut;
    if (!start.isEmpty() && !end.isEmpty()) {
        for (qsizetype at = findMarker(page, start); at >= 0; at = findMarker(page, start, at)) {
            const qsizetype endAt = findMarker(page, end, at);
            if (endAt < 0)
                break;
            cut.append(page.mid(at, endAt + end.size() - at));
            at = endAt + end.size();
        }
    }
    const qint64 before = qint64(number - 1) * rows;
    const qint64 expected = std::clamp<qint64>(*total - before, 0, rows);
    if (cut.size() < expected)
        throw SellerListPageUnread();
    return {cut, hourOffset};
}

// How a refresh that did not finish tells the seller: on the status line while auto-refresh runs,
// so no message waits for someone who is not there; in a message otherwise.
void tellrefreshend(const QString& text, const QString& title)
{
    if (g().autorefreshon) {
        webg().refreshproblem = text;
        windowstate().status.setText(text);
    } else
        refreshdriver_detail::tell(Failure::inMessageBox(text, title));
}

// A page of the seller's list, or pages of items, that could not be read: what was merged stays and
// is saved, and the seller learns the refresh is incomplete and what it did not read.
void reportincompleterefresh(int page)
{
    QStringList lines;
    if (page > 0)
        lines << QStringLiteral("page ") + QString::number(page)
                     + QStringLiteral(" of the Seller List could not be read; items from that page on were not refreshed");
    if (!unreaditempages().isEmpty())
        lines << unreadpagesmessage();
    // The status line (auto-refresh) shows the first line, which says the most.
    tellrefreshend(QStringLiteral("Refresh Incomplete: ") + lines.join(QLatin1Char('\n')),
                   QStringLiteral("Refresh Incomplete"));
}

// The refreshed records or the refresh's lists could not be saved, or the folder to refresh could
// not be made ready: the seller was shown why, and the refresh ends as failed, never with the done
// sound.
void reportfailedrefresh(const QString& text)
{
    if (g().autorefreshon)
        webg().refreshproblem = text;
    windowstate().status.setText(text);
}

// The refresh read the list, but its undo copy could not be made (the seller was told why when it
// failed): it must not end as one that Undo Last Refresh takes back.
void reportrefreshwithoutundo()
{
    windowstate().status.setText(QStringLiteral("Refresh Done, but no undo copy of it could be made: Undo Last "
                                                "Refresh would bring back the data from before an earlier refresh"));
}

// The list was refreshed, but the feedback download after it could not read its page or apply it (its
// own box said why, and its window closes with the refresh): the refresh ends incomplete, never with
// the done sound, and the status line keeps what was not done.
void reportfeedbackproblem(const QString& problem)
{
    reportfailedrefresh(QStringLiteral("Refresh Incomplete: the feedback download did not finish (") + problem
                        + QStringLiteral(")"));
}

// A refresh stopped before the seller's list was read: nothing was refreshed, and it must not end
// like one that was (the done sound, the totals on the status line), whether or not the step that
// stopped it said anything.
void reportunreadrefresh()
{
    tellrefreshend(QStringLiteral("Refresh Aborted: the sign-in to eBay did not succeed, so the Seller List was not "
                                  "read and nothing was refreshed"),
                   QStringLiteral("Refresh Aborted"));
}

// The feedback download (when set) with the running refresh's follow-ups, then the closing steps.
void downloadFeedbackThenFinish()
{
    if (settings().autofeedbackdownload == 1) {
        WebGlobals& wg = webg();
        wg.feedbackidle = false;
        wg.feedbackproblem.clear();
        closingStep([] { runHanded(run().followUps.downloadFeedback); });
        bool late = false;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [&late] { late = true; });
        bound.start(kFeedbackWaitMs);
        doeventsUntil([&] { return wg.feedbackidle || late; });
        wg.feedbackidle = true;
        run().feedbackProblem = wg.feedbackproblem;
        closingStep([] { runHanded(run().followUps.closeFeedbackWindow); });
    }
    finishrefresh();
}

// Ends the refresh through the closing steps (once) and tells of a failed page.
void closerefresh(bool withFeedback)
{
    g().dialogcancelled = false;
    if (withFeedback)
        downloadFeedbackThenFinish();
    else
        finishrefresh();
}

} // namespace

QString refreshproblemhelpaddress()
{
    return vendorsite() + QStringLiteral("/Help/refreshproblems.htm");
}

bool refreshrunning()
{
    return run().running;
}

std::vector<Failure> requestrefreshstop(const RefreshFollowUps& followUps)
{
    if (!run().running) {
        refreshdriver_detail::refreshTold().clear();
        run().followUps = followUps;
        finishrefresh();
        return refreshdriver_detail::takeRefreshTold();
    }
    // The refresh is in one of its yields: it ends itself at its next check, so the closing steps
    // never run inside it nor twice.
    run().stopRequested = true;
    g().dialogcancelled = true;
    getnetform().Inet12->Cancel();
    return {};
}

std::optional<int> sellerlisttotal(const QString& page)
{
    const QString marker1 = getebayvar(QStringLiteral("sellerlist_pagecount"), 1);
    const QString marker2 = getebayvar(QStringLiteral("sellerlist_pagecount"), 2);
    if (marker1.isEmpty() || marker2.isEmpty())
        return std::nullopt;
    const qsizetype at = page.indexOf(marker1);
    if (at < 30)
        return std::nullopt;
    const QString window = page.mid(at - 30, 30);
    const qsizetype m2 = window.indexOf(marker2);
    if (m2 < 0)
        return std::nullopt;
    // eBay writes a count of thousands with its separator ("1,250"): read as the number it is, not
    // as the 1 before the comma, which would leave every later page unread without a word.
    const std::optional<DecimalNumber> n = leadingDecimal(trimBlanks(window.mid(m2 + marker2.size())), NumberRule::Cell);
    if (!n || n->negative || !n->fraction.empty())
        return std::nullopt;
    const std::optional<std::int64_t> total = n->exactWhole();
    if (!total || *total > 32767)
        return std::nullopt;
    return static_cast<int>(*total);
}

int sellerlistpagecount(QString& page, int& rows)
{
    const std::optional<int> total = sellerlisttotal(page);
    if (!total || rows < 1)
        return 0;
    return *total / rows + 1;
}

std::vector<Failure> runRefresh(const RefreshFollowUps& followUps, const FailureTeller& tellNow)
{
    Settings& s = settings();
    if (!g().inetdone || run().running)
        return {};
    refreshdriver_detail::refreshTold().clear();
    try {
        if (s.ebayuserid.isEmpty() || s.ebaypassword.isEmpty()) {
            hooks().web.showuseridform(QString());
            if (s.ebayuserid.isEmpty() || s.ebaypassword.isEmpty()) {
                windowstate().toolbar.setPressed(commandkeys::RefreshData, false);
                return {Failure::inMessageBox(
                    QStringLiteral("You must Supply your eBay UserID and Password\n   in order to Access your Seller Data on eBay"),
                    QStringLiteral("eBay UserID or Password Not Present"))};
            }
        }
        if (!s.refreshprefsset)
            runHanded(followUps.askRefreshPreferences);
        if (!s.defaultsset)
            runHanded(followUps.askInvoiceDefaults);
        refreshsellerlist(followUps, tellNow);
    } catch (const EbayVarsStop&) {
        // The seller was told; the refresh has closed.
    } catch (const TransferError& e) {
        refreshdriver_detail::tell(Failure::inErrorBox(e.number(), e.description(), QStringLiteral("Error Refreshing Seller List")));
    } catch (const std::exception& e) {
        refreshdriver_detail::tell(Failure::inErrorBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Refreshing Seller List")));
    }
    return refreshdriver_detail::takeRefreshTold();
}

bool preparerefresh()
{
    Globals& gl = g();
    CommandModel& toolbar = windowstate().toolbar;
    gl.inetdone = false;
    disabletoolbar();
    webg().postinginprogress = false;
    try {
        if (!gl.autorefreshon) {
            toolbar.setEnabled(commandkeys::AutoRefresh, false);
            // During auto-refresh a changed bid keeps its colour from one refresh to the next.
            // Only a row with a cell extra can have a colour to clear: the others are passed over.
            Grid& from = fromgrid();
            const int bidCol = from.colIndexOf(col::CurrentBid);
            if (bidCol >= 0)
                for (int r = 1; r < from.Rows(); ++r)
                    if (from.hasCellExtras(r))
                        from.setCellBackColor(r, bidCol, QColor());
        }
        // During auto-refresh the view kept is the one from before it was switched on (its own
        // GRID view would otherwise become the view that Stop or the switch-off brings back).
        if (!gl.autorefreshon)
            gl.savedviewmode = gl.viewmode;
        if (gl.viewmode != QLatin1String("GRID"))
            setviewmodeTo(QStringLiteral("GRID"));
        if (gl.currentfolderkey != kCurrentAndRecent) {
            if (!savefolder(gl.currentfolderkey))
                return false;
            gl.currentfolderkey = kCurrentAndRecent;
            selectfoldernode();
            if (!loadfolder(kCurrentAndRecent))
                return false;
        }
        // The closing sort's keys read on threads while the undo copies are made and the pages come.
        prepareAutoSortKeys();
        bool noUndoCopy = false;
        if (!backupbeforerefresh(&noUndoCopy))
            return false;
        run().noUndoCopy = noUndoCopy;
        webg().auctionsprocessed = 0;
        webg().sellerrating.clear();
        ProgressModel& progress = windowstate().progress;
        progress.setMaximum(6);
        progress.setColors(kRefreshGreen, QColor());
        loadendedgrid();
        doevents();
        return true;
    } catch (const std::exception& e) {
        refreshdriver_detail::tell(Failure::inErrorBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Preparing Refresh")));
        return false;
    }
}

void refreshsellerlist(const RefreshFollowUps& followUps, const FailureTeller& tellNow)
{
    Settings& s = settings();
    CommandModel& toolbar = windowstate().toolbar;
    if (s.refreshdisabled == 1) {
        toolbar.setPressed(commandkeys::AutoRefresh, false);
        toolbar.setPressed(commandkeys::RefreshData, false);
        return;
    }
    RefreshRun& r = run();
    r = RefreshRun{};
    r.followUps = followUps;
    r.running = true;
    g().dialogcancelled = false;
    beginitempagereads();
    if (!preparerefresh()) {
        r.unprepared = true;
        closerefresh(false);
        return;
    }
    // New records take their keys from blocks reserved ahead (one synced counter write per block
    // instead of one per record); the block ends when this returns, by whichever way it closes.
    RecordKeyBlock keys;
    int reading = 1; // the page of the seller's list asked for
    try {
        // A sign-in that stopped on something the seller must hear (the maintenance notice, the
        // update notice, a refused address) answers it: the refresh tells it and nothing after it.
        // The steps below the sign-in that still show their own box (the clock check, which ends
        // the program; the eBay variables table; a request refused or timed out in the transfer
        // layer) are counted instead, until they answer theirs. Any other stop may have been
        // quiet: a failed transfer leaves a status text that the closing steps replace, also after
        // the password dialog or the image code asked something, and once the program is ending
        // every web step stops without a word.
        bool signedin = false;
        int messages = 0;
        std::optional<Failure> signInTold;
        {
            MessageCounter counter;
            signedin = ebaysignin(signInTold);
            messages = counter.messages();
        }
        if (!signedin) {
            toolbar.setPressed(commandkeys::RefreshData, false);
            windowstate().progress.setValue(0);
            r.unread = true;
            r.unreadTold = messages > 0 || signInTold.has_value();
            // Told where the refresh stops, before its closing steps (the update page opens after it).
            if (signInTold && tellNow)
                tellNow(*signInTold);
            else if (signInTold)
                refreshdriver_detail::tell(std::move(*signInTold));
            closerefresh(false);
            return;
        }
        // The sign-in's own posts end by marking the transfers done; the refresh still runs.
        g().inetdone = false;
        if (!refreshsiteallowed()) {
            refreshdriver_detail::tell(Failure::inMessageBox(QStringLiteral("Could Not Retrieve eBay Time"), QStringLiteral("Refresh Aborted")));
            r.unread = true;
            r.unreadTold = true;
            closerefresh(false);
            return;
        }
        adultsignin();
        g().inetdone = false;
        if (s.sellerlistchunk < 50) {
            s.sellerlistchunk = 200;
            saveconfig();
        }
        int rows = s.sellerlistchunk;
        if (cancelRequested()) {
            closerefresh(false);
            return;
        }
        windowstate().progress.setVisible(true);
        doevents();

        beginsellerlistmerge();
        MergedItems merged;
        SellerListFetch first = fetchsellerlistpage(1, rows);
        TroubleshootingDump(QStringLiteral("sellerlist.htm"), first.text);
        const SellerListPage firstRows = wholesellerlistrows(first.text, 1, rows);
        readsellerrating(first.text);
        int pages = sellerlistpagecount(first.text, rows);
        refreshdriver_detail::SellerListMoves moves(sellerlisttotal(first.text).value_or(0));
        // The page before the one asked for next, as it came when its rows were merged.
        QString mergedPage = std::move(first.raw);
        // Each later page is asked for before the rows of the page before it are merged; a page still
        // coming when the refresh ends is cancelled first.
        std::optional<PageAhead> ahead;
        if (pages >= 2)
            askAhead(ahead, 2, pages, rows);
        const auto close = [&ahead](bool withFeedback) {
            ahead.reset();
            closerefresh(withFeedback);
        };
        if (mergepagerows(firstRows, merged, moves) == RowsEnd::Cancelled) {
            close(false);
            return;
        }
        for (int page = 2; page <= pages; ++page) {
            doevents();
            if (cancelRequested()) {
                close(true);
                return;
            }
            reading = page;
            if (!ahead)
                askAhead(ahead, page, pages, rows);
            QString raw = ahead->take();
            ahead.reset();
            SellerListFetch next = readSellerListPage(std::move(raw), page, rows);
            const SellerListPage nextRows = wholesellerlistrows(next.text, page, rows);
            // The list grew while it was read (new listings): the pages its count now gives are read
            // too, or the items pushed past the first count's last page would go unread unannounced.
            pages = std::max(pages, sellerlistpagecount(next.text, rows));
            // An item that dropped off the list since the page before was asked for moved every
            // later item up, and the first ones of this page onto the page before, which was read
            // without them. When the list can have moved so (SellerListMoves), the page before is
            // read again, now that this one was asked for, and the items on it not merged yet are
            // merged. A page that comes again byte for byte as it came before holds none: it is not
            // read a second time.
            if (moves.movedSince(sellerlisttotal(next.text).value_or(0))) {
                webStatus(QStringLiteral("Reading Seller List Page ") + QString::number(page - 1)
                          + QStringLiteral(" Again..."));
                reading = page - 1;
                SellerListFetch again = fetchsellerlistpage(page - 1, rows, mergedPage);
                if (!again.unchanged) {
                    const SellerListPage againRows = wholesellerlistrows(again.text, page - 1, rows);
                    pages = std::max(pages, sellerlistpagecount(again.text, rows));
                    (void)moves.movedSince(sellerlisttotal(again.text).value_or(0));
                    if (mergepagerows(againRows, merged, moves, true) == RowsEnd::Cancelled) {
                        close(true);
                        return;
                    }
                }
            }
            mergedPage = std::move(next.raw);
            reading = page;
            if (page < pages)
                askAhead(ahead, page + 1, pages, rows);
            if (mergepagerows(nextRows, merged, moves) == RowsEnd::Cancelled) {
                close(true);
                return;
            }
        }
        g().dialogcancelled = false;
        downloadFeedbackThenFinish();
    } catch (const EbayVarsStop&) {
        run().tableStop = true;
        closerefresh(false);
    } catch (const TransferError& e) {
        // A transfer Stop cancelled is the seller's own stop, not a failed page.
        if (!(e.number() == kTransferCancelled && run().stopRequested))
            run().failedPage = reading;
        closerefresh(false);
    } catch (const std::exception&) {
        run().failedPage = reading;
        closerefresh(false);
    }
}

void afterrefresh(const RefreshFollowUps& followUps)
{
    run().followUps = followUps;
    downloadFeedbackThenFinish();
}

void finishrefresh()
{
    RefreshRun& r = run();
    if (r.closing)
        return;
    r.closing = true;
    Globals& gl = g();
    CommandModel& toolbar = windowstate().toolbar;
    const bool cancelled = cancelRequested();
    // The record grid's pictures and colours follow its rows by themselves (the grid's decoration).
    if (!cancelled && !r.unprepared)
        closingStep([] { refreshmanualitems(); });
    closingStep([&r] { runHanded(r.followUps.updateInventory); });
    closingStep([&r] { runHanded(r.followUps.updateItemCosts); });
    closingStep([&r] { runHanded(r.followUps.applyRelistData); });
    // A record key that could not be issued stopped the recording of sales (the rows after it wait
    // for the next refresh): told once here. The folder's save and the lists' after it meet the same
    // counter's disk: their refusal is not told again, and the refresh ends as failed.
    std::optional<Failure> keyRefused = takeRecordKeyRefusal();
    if (keyRefused) {
        r.saveFailed = true;
        refreshdriver_detail::tell(*keyRefused);
    }
    // A folder the preparation could not save (or load) was reported once; nothing was merged into it.
    // A save that fails was reported by the save; the refresh then ends as failed.
    bool folderRefused = false;
    if (!r.unprepared)
        closingStep([&gl, &r, &folderRefused, &keyRefused] {
            std::optional<Failure> told;
            if (!savefolder(gl.currentfolderkey, told))
                r.saveFailed = folderRefused = true;
            if (told && !keyRefused)
                refreshdriver_detail::tell(std::move(*told));
        });
    closingStep([] {
        ProgressModel& progress = windowstate().progress;
        progress.setColors(kRefreshGreen, QColor());
        progress.setValue(0);
    });
    toolbar.setPressed(commandkeys::RefreshData, false);
    closingStep([] { autosortgrid(); });
    // The lists say which sales are recorded: one that is not written while the folder is would have
    // the next refresh record its sales again (or, lost, miss them), so the seller must know.
    // Both refused is one save refused for the seller: the folder's box said what was not saved, and
    // the lists, written again at the next refresh, are not told after it. So for a refresh whose
    // preparation failed (told then): it recorded nothing, and its disk refuses the lists too.
    closingStep([&r, folderRefused, keyRefused = keyRefused.has_value()] {
        std::optional<Failure> listsTold;
        if (!saveitemlists(listsTold))
            r.saveFailed = true;
        if (listsTold && !folderRefused && !keyRefused && !r.unprepared)
            refreshdriver_detail::tell(std::move(*listsTold));
    });
    // The automatic refresh keeps its GRID view from one refresh to the next; a Stop or the update
    // check switched it off before this step, which then brings the view from before it back.
    closingStep([&gl] {
        if (!gl.autorefreshon && hooks().mainwindow.browserlocationurl() != refreshproblemhelpaddress()
            && !gl.savedviewmode.isEmpty())
            setviewmodeTo(gl.savedviewmode);
    });
    if (!gl.autorefreshon)
        toolbar.setEnabled(commandkeys::AutoRefresh, true);
    gl.inetdone = true;
    enabletoolbar();
    closingStep([] { showbidtotals(); });
    gl.dialogcancelled = false;
    const int failedPage = r.failedPage;
    const bool unread = r.unread;
    const bool unreadTold = r.unreadTold;
    const bool tableStop = r.tableStop;
    const bool saveFailed = r.saveFailed;
    const bool unprepared = r.unprepared;
    const bool noUndoCopy = r.noUndoCopy;
    const QString feedbackProblem = r.feedbackProblem;
    r = RefreshRun{};
    webg().refreshproblem.clear();
    if (saveFailed)
        reportfailedrefresh(QStringLiteral("Refresh Failed: the refreshed data could not all be saved"));
    else if (unprepared)
        reportfailedrefresh(QStringLiteral("Refresh Failed: the folder shown could not be saved, Current & Recent "
                                           "loaded or its undo copies made, so nothing was refreshed"));
    else if (failedPage > 0 || !unreaditempages().isEmpty())
        reportincompleterefresh(failedPage);
    else if (unread && !unreadTold && !cancelled) // the seller who pressed Stop knows
        reportunreadrefresh();
    else if (!unread && !tableStop && noUndoCopy)
        reportrefreshwithoutundo();
    else if (!feedbackProblem.isEmpty())
        reportfeedbackproblem(feedbackProblem);
    else if (!unread && !tableStop)
        playsound(QStringLiteral("done"));
}

void refreshmanualitems()
{
    // The items are taken by number before any is read: merging one may replace its rows (a lot's
    // winners, a store item's sales), so a row number taken before would point at another record.
    const std::vector<QString> items = manuallyaddeditems(fromgrid());
    if (items.empty())
        return;
    try {
        for (QString item : items) {
            webStatus(QStringLiteral("Refreshing Manually Added Items & Second Chance Offers..."));
            doevents();
            // Stop pressed while an item was read: the items after it wait for the next refresh.
            if (cancelRequested())
                return;
            resetCurItem();
            curitem().itemnumber = item;
            if (!readbidhistory(item))
                continue; // its rows stay as they were; the item is read again next time
            // A store item's rows are done: its bid history recorded the sales and set its listing
            // row. Merged again, it would be read a second time with curitem holding the last
            // buyer's values instead of the item's, which its listing row would take.
            // A lot whose winners were not all read keeps its rows as they were, to be read again.
            const bool lotUnread = curitem().dutch == QLatin1String("1") && curitem().ended && dutchwinnersadded() < 0;
            if (curitem().store != QLatin1String("1") && !lotUnread)
                mergesellerrow();
            // An ended item is read no more, unless a page of it was not read this time.
            if (curitem().ended && !itemhasunreadpages(item)) {
                Grid& grid = fromgrid();
                for (int row : itemrowindex().rowsOf(grid, item))
                    grid.setText(row, col::ManuallyAdded, QString());
            }
        }
        webStatus(QStringLiteral("Done"));
    } catch (const EbayVarsStop&) {
    } catch (const RecordKeyRefused&) {
        // Told once by the closing steps.
    } catch (const TransferError& e) {
        refreshdriver_detail::tell(Failure::inErrorBox(e.number(), e.description(), QStringLiteral("Error Refreshing Manually Added Items")));
    } catch (const std::exception& e) {
        refreshdriver_detail::tell(Failure::inErrorBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Refreshing Manually Added Items")));
    }
}

} // namespace bm
