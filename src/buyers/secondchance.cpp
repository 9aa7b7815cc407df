/*
 * Makes second-chance offers through eBay's offer pages and adds confirmed ones as new records to
 * a grid of sales. A run goes through sendoffers, which first lets settleoffers finish what an
 * earlier run left and then holds one conversation per row in sendoffer. The journal file ties the
 * parts together: an entry is written before the last request, updated with the listing number
 * before the record is added, and forgotten after the grid is saved. That order lets the next run
 * pick up a stopped one. Stop is signalled through the shared flag g().dialogcancelled.
 */
#include "buyers/secondchance.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace bm {

namespace secondchance_detail {

// Counts the repeats after the first pass, so a conversation starts from page 1 three times at
// most.
constexpr int kMostRefetches = 2;
const QString kUrlKey = QStringLiteral("secondchance_url");
// The order is shared by position: loggedoffers and logoffer pair these names with the fields of
// LoggedOffer by index, and journalrow takes 0 and 1 as the identity of an entry. Moving or
// inserting a name means changing all three.
const QStringList kJournalKeys{QStringLiteral("Item#"), QStringLiteral("UserID"), QStringLiteral("State"),
                               QStringLiteral("Offer"), QStringLiteral("Days"), QStringLiteral("Description")};

// Without a file the grid becomes a journal with a heading row and no entries, so callers treat a
// first run like any other. Both ways end with row 0 as the column keys, which the lookups by name
// depend on.
void readjournal(Grid& journal)
{
    const QString path = secondchancejournalpath();
    if (QFileInfo::exists(path)) {
        journal.LoadGrid(path);
    } else {
        journal.setCols(static_cast<int>(kJournalKeys.size()));
        journal.setRows(1);
        for (int c = 0; c < journal.Cols(); ++c)
            journal.setTextMatrix(0, c, kJournalKeys.at(c));
    }
    journal.setFixedRows(1);
    journal.setColKeysFromRow0();
    for (const QString& key : kJournalKeys)
        journal.colIndexOf(key);   // a journal without the columns is no journal of offers: throws
}

// The whole table is written back, so a change to one entry rewrites the file. The folder is made
// first because it may not exist when the first offer is logged.
void writejournal(const Grid& journal)
{
    QDir().mkpath(QFileInfo(secondchancejournalpath()).absolutePath());
    saveTableFile(secondchancejournalpath(), journal);
}

// Answers the first row with exactly this item and user ID, or -1. Neither text is trimmed, so
// callers must pass the spelling they logged. Row 0 holds the headings and is skipped.
int journalrow(const Grid& journal, const QString& item, const QString& userid)
{
    for (int row = 1; row < journal.Rows(); ++row)
        if (journal.text(row, kJournalKeys.at(0)) == item && journal.text(row, kJournalKeys.at(1)) == userid)
            return row;
    return -1;
}

// Does nothing when the grid already has the listing, so handling the same entry twice leaves one
// record.
void recordoffer(Grid& current, const QString& offeritem, const QString& description, int days,
                 const std::function<void(const QString&)>& say)
{
    if (offerrecorded(current, offeritem))
        return;
    say(QStringLiteral("Adding Second Chance Offer Item # ") + offeritem + QStringLiteral(" to Current & Recent Data"));
    addoffer(current, offeritem, description, days, updateebayclock());
}

// The offers of `entries` whose records a status folder other than `current` holds: the seller
// moved them there after they were saved. The shown folder is looked at in fromgrid (its edits may
// not be saved yet), the others through the store's reader; `unread` gets each folder that could
// not be looked at.
QSet<QString> recordedelsewhere(const Grid& current, const std::vector<LoggedOffer>& entries, QStringList& unread)
{
    // Numbers go in trimmed, so a lookup in the answer has to trim too, as settleoffers does.
    QSet<QString> found;
    const auto look = [&](const Grid& folder) {
        for (const LoggedOffer& entry : entries)
            if (offerrecorded(folder, entry.offeritem))
                found.insert(entry.offeritem.trimmed());
    };
    // The comparison is by address: when `current` is itself the shown folder, settleoffers has
    // already searched it. A shown folder that is not loaded whole could lack the record, so it is
    // reported as unread instead of being searched.
    if (&current != &fromgrid()) {
        if (gridloadedwhole(fromgrid()))
            look(fromgrid());
        else
            unread.append(QFileInfo(folderfilepath(g().currentfolderkey)).fileName());
    }
    readotherstatusfolders(look, [&unread](const QString& path) { unread.append(QFileInfo(path).fileName()); });
    return found;
}

QString step(int n)
{
    return QStringLiteral("secondchance%1.htm").arg(n);
}

} // namespace secondchance_detail

namespace scd = secondchance_detail;

// Zero stands for no usable duration: empty text, text without a number at its start, zero and
// values above 365 all give it. So "365" gives 365 and "400 Days" gives 0. The upper bound also
// keeps the cast to int within range.
int offerdays(const QString& duration)
{
    const WholeNumberAtStart days = leadingWholeNumber(duration.trimmed());
    return days.end > 0 && days.value > 0 && days.value <= 365 ? static_cast<int>(days.value) : 0;
}

// Works on its own copy of the template. A placeholder the template lacks is passed over, since
// replace then changes nothing.
QString firstofferaddress(QString tmpl, const QString& userid, const QString& password, const QString& item,
                          const QString& bidder)
{
    tmpl.replace(QStringLiteral("[USERID]"), urlencode(userid));
    tmpl.replace(QStringLiteral("[PASSWORD]"), urlencode(password));
    tmpl.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(item));
    tmpl.replace(QStringLiteral("[BIDDER]"), urlencode(bidder));
    return tmpl;
}

// Serves pages 2 to 4. The pass comes out of the reply to page 1, so this address cannot be built
// before that page was read.
QString offeraddress(QString tmpl, const QString& userid, const QString& pass, const QString& item, int days,
                     const QString& bidder)
{
    tmpl.replace(QStringLiteral("[USERID]"), urlencode(userid));
    tmpl.replace(QStringLiteral("[PASS]"), urlencode(pass));
    tmpl.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(item));
    tmpl.replace(QStringLiteral("[DURATION]"), QString::number(days));
    tmpl.replace(QStringLiteral("[BIDDER]"), urlencode(bidder));
    return tmpl;
}

// Each turn of the outer loop is one conversation from page 1. The pass found there decides: with
// it the offer can go on through pages 2, 3 and 4; without it the page either names an offer
// already made or counts as a refusal. Refused makes the callers drop the journal entry, so it is
// answered only after a whole page was read.
OfferResult sendoffer(const QString& item, const QString& bidder, int days, bool maybesent,
                      const std::function<void()>& finalizing, const std::function<void(const QString&)>& say,
                      bool checkonly)
{
    const Settings& s = settings();
    // Declared outside the try so that the TransferError handler can name the page being fetched.
    QString failedpage = scd::step(1);
    const auto stopped = [] { return g().dialogcancelled; };
    try {
        const QString signinmark = getebayvar(QStringLiteral("signin_good"), 1);
        const auto signinpage = [&signinmark](const QString& normal) { return pagecarries(normal, signinmark); };
        for (int fetch = 0;; ++fetch) {
            // A sign-in page in answer (the session ended): signed in again, and the offer again from
            // its first page, which tells whether eBay took the last step.
            const auto signedinagain = [&]() -> std::optional<OfferResult> {
                // Passes 0 and 1 may each sign in again; a sign-in page in pass 2 gives up with
                // PageFailed. An empty optional tells the caller to start the next pass.
                if (fetch >= scd::kMostRefetches)
                    return OfferResult{OfferOutcome::PageFailed, QString(), failedpage};
                if (!ebaysignin())
                    return OfferResult{OfferOutcome::SignInFailed, QString(), QString()};
                return std::nullopt;
            };
            if (stopped())
                return {OfferOutcome::Stopped, QString(), QString()};
            failedpage = scd::step(1);
            say(QStringLiteral("Initiating Second Chance Offer for ") + bidder);
            const QString first = credentialGet(
                *getnetform().Inet1,
                firstofferaddress(getebayvar(scd::kUrlKey, 1), s.ebayuserid, s.ebaypassword, item, bidder), scd::kUrlKey, 1);
            windowstate().progress.setValue(0);
            const QString firstnormal = normalizehtml(first);
            // The pass signs in like the password: it goes only where the password may, and no dump
            // holds it.
            const QString pass = parsepagevalue(firstnormal, QStringLiteral("secondchance_pass"));
            if (!pass.isEmpty())
                registerCredential(pass);
            TroubleshootingDump(scd::step(1), firstnormal);
            // Comes before the test for a missing pass: a page cut short could lack the pass and
            // would then be taken for a refusal.
            if (!pageiswhole(first))
                return {OfferOutcome::PageFailed, QString(), failedpage};
            if (signinpage(firstnormal)) {
                if (const std::optional<OfferResult> stop = signedinagain())
                    return *stop;
                continue;
            }
            if (pass.isEmpty()) {
                // A listing number on page 1 counts only when an earlier last step may have gone
                // out; otherwise the page is a refusal even if it names one.
                const QString made = maybesent ? parsepagevalue(firstnormal, QStringLiteral("secondchance_confirm")) : QString();
                if (!made.isEmpty())
                    return {OfferOutcome::MadeBefore, made.trimmed(), QString()};
                return {OfferOutcome::Refused, QString(), QString()};
            }
            // eBay offers the form: it holds no offer to the bidder for the item.
            if (checkonly)
                return {OfferOutcome::Refused, QString(), QString()};
            // Set after a new sign-in to leave the page loop, so that the outer loop starts over
            // from page 1. Without a new sign-in, page 4 returns on each of its paths.
            bool again = false;
            for (int n = 2; n <= 4 && !again; ++n) {
                if (stopped())
                    return {OfferOutcome::Stopped, QString(), QString()};
                failedpage = scd::step(n);
                if (n == 4) {
                    say(QStringLiteral("Finalizing Second Chance Offer for ") + bidder);
                    // sendoffers writes the "sending" entry in this callback. If that throws, the
                    // request below is not sent, so no offer goes out that the journal does not
                    // know of.
                    if (finalizing)
                        finalizing();
                    // From here on the offer may be on eBay, whatever becomes of the reply.
                    maybesent = true;
                } else {
                    say(QStringLiteral("Sending Second chance offer to ") + bidder
                        + (n == 2 ? QStringLiteral(" - Part I") : QStringLiteral(" - Part II")));
                }
                const QString received = credentialGet(
                    *getnetform().Inet1, sitefix(offeraddress(getebayvar(scd::kUrlKey, n), s.ebayuserid, pass, item, days, bidder)),
                    scd::kUrlKey, n);
                windowstate().progress.setValue(0);
                const QString normal = normalizehtml(received);
                TroubleshootingDump(failedpage, n == 4 ? received : normal);
                if (n == 4) {
                    // Looked for before the page is tested for being whole: a reply cut off after
                    // the listing number still shows that the offer was made.
                    const QString made = parsepagevalue(normal, QStringLiteral("secondchance_confirm")).trimmed();
                    if (!made.isEmpty())
                        return {OfferOutcome::Made, made, QString()};
                }
                if (!pageiswhole(received))
                    return {OfferOutcome::PageFailed, QString(), failedpage};
                // At page 4 this leaves open whether eBay took the offer. As `maybesent` is true
                // by then, the next pass accepts a listing number on page 1 as MadeBefore instead
                // of calling it a refusal.
                if (signinpage(normal)) {
                    if (const std::optional<OfferResult> stop = signedinagain())
                        return *stop;
                    again = true;
                } else if (n == 4) {
                    return {OfferOutcome::Refused, QString(), QString()};
                }
            }
        }
    } catch (const CredentialRefused&) {
        return {OfferOutcome::CredentialRefused, QString(), QString()};
    } catch (const TransferError&) {
        // A transfer that broke at page 4 ends here too, so PageFailed does not mean that no offer
        // was made.
        return {OfferOutcome::PageFailed, QString(), failedpage};
    }
}

QString secondchancejournalpath()
{
    return g().apppath + QStringLiteral("/Data/_secondchance.dat");
}

// Answers a copy of the rows in file order, so callers can forget or replace entries while they
// walk through it.
std::vector<LoggedOffer> loggedoffers()
{
    Grid journal;
    scd::readjournal(journal);
    std::vector<LoggedOffer> entries;
    for (int row = 1; row < journal.Rows(); ++row) {
        const auto cell = [&](int c) { return journal.text(row, scd::kJournalKeys.at(c)); };
        entries.push_back({cell(0), cell(1), cell(2), cell(3), cell(4), cell(5)});
    }
    return entries;
}

// Reads the file anew at each call and so sees what logoffer has just written; sendoffers depends
// on that within a run.
std::optional<LoggedOffer> loggedoffer(const QString& item, const QString& userid)
{
    for (const LoggedOffer& entry : loggedoffers())
        if (entry.item == item && entry.userid == userid)
            return entry;
    return std::nullopt;
}

// All six columns are overwritten, so the caller must pass the full entry: an empty field erases
// what the old row held.
void logoffer(const LoggedOffer& entry)
{
    Grid journal;
    scd::readjournal(journal);
    int row = scd::journalrow(journal, entry.item, entry.userid);
    if (row < 0) {
        // Rows() is the index of the row about to be added: with the heading and two entries it is
        // 3, and the grid grows to 4 rows.
        row = journal.Rows();
        journal.setRows(row + 1);
    }
    const QStringList values{entry.item, entry.userid, entry.state, entry.offeritem, entry.days, entry.description};
    for (int c = 0; c < values.size(); ++c)
        journal.setText(row, scd::kJournalKeys.at(c), values.at(c));
    scd::writejournal(journal);
}

// An offer that was never logged leaves the file untouched, so a refusal before the last step
// costs no write.
void forgetoffer(const QString& item, const QString& userid)
{
    Grid journal;
    scd::readjournal(journal);
    const int row = scd::journalrow(journal, item, userid);
    if (row < 0)
        return;
    journal.RemoveItem(row);
    scd::writejournal(journal);
}

int addoffer(Grid& current, const QString& offeritem, const QString& description, int days, const QString& ebayclock)
{
    const QDateTime now = readEnglishDateTime(ebayclock);
    const int row = current.Rows();
    current.setRows(row + 1);
    current.setText(row, col::ItemNumber, offeritem.trimmed());
    current.setText(row, col::Description, description.trimmed());
    current.setText(row, col::Store, QStringLiteral("1"));
    current.setText(row, col::ES, QStringLiteral("0"));
    current.setText(row, col::ManuallyAdded, QStringLiteral("1"));
    // With a clock of 3 May 10:00 and 7 days the end is 10 May 10:00; with 0 days it is the
    // clock's own time.
    current.setText(row, col::AuctionEnd, formatauctionend(now.addDays(days)));
    current.setText(row, col::Key, QString::number(getnextkey()));
    if (&current == &fromgrid()) {
        // recalcrow gets a copy, so the row answered below stays the appended one even if the call
        // changes its argument.
        int shown = row;
        recalcrow(shown);
    }
    return row;
}

// The number is trimmed as addoffer trims it when storing. A grid without the item column answers
// false.
bool offerrecorded(const Grid& current, const QString& offeritem)
{
    const int itemcol = current.ColIndex(col::ItemNumber);
    return itemcol >= 0 && current.FindRow(offeritem.trimmed(), 1, itemcol, true) >= 1;
}

// Turns the outcome of each row into a journal change, a record and a tally. A failed page lets
// later rows go on and is named at the end; a failed sign-in or a refused credential ends the run
// at once and leaves the journal as it stands for the next settling.
OfferTally sendoffers(const std::vector<OfferRow>& rows, int days, Grid& current,
                      const std::function<void(int index)>& sentrow, const std::function<void(const QString&)>& say)
{
    OfferTally tally;
    QStringList unread;
    // Runs before the rows so that an earlier offer eBay turns out to have taken is found as
    // "sent" below and not sent again. A Stop during the settling leaves dialogcancelled set, and
    // the loop then ends at its first row.
    settleoffers(current, say);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const OfferRow& row = rows.at(static_cast<size_t>(i));
        if (g().dialogcancelled) {
            // Cleared once it is acted on; left set, it would stop the next run at its first row.
            g().dialogcancelled = false;
            tally.stopped = true;
            break;
        }
        // Looked up for each row, not once before the loop: when the same item and bidder are
        // chosen twice, the second row finds the first one's "sent" entry and takes the MadeBefore
        // way without a request.
        const std::optional<LoggedOffer> earlier = loggedoffer(row.item, row.userid);
        OfferResult result;
        if (earlier && earlier->state == QLatin1String("sent")) {
            result = {OfferOutcome::MadeBefore, earlier->offeritem, QString()};
        } else {
            const LoggedOffer sending{row.item, row.userid, QStringLiteral("sending"), QString(), QString::number(days),
                                      row.description};
            // An entry that exists but is not "sent" means a last step may have gone unanswered,
            // so it is passed as `maybesent`. The new entry is written from the callback and not
            // here, so a stop before page 4 adds nothing to the journal.
            result = sendoffer(row.item, row.userid, days, earlier.has_value(), [&] { logoffer(sending); }, say);
        }
        switch (result.outcome) {
        case OfferOutcome::Made:
        case OfferOutcome::MadeBefore: {
            const QString offerdayscount = earlier && !earlier->days.isEmpty() ? earlier->days : QString::number(days);
            // The listing number is saved before the grid gets its record. If the program ends
            // between the two, settleoffers finds the "sent" entry and adds the record.
            logoffer({row.item, row.userid, QStringLiteral("sent"), result.offeritem, offerdayscount, row.description});
            say(QStringLiteral("Second Chance offer Sent to ") + row.userid + QStringLiteral("!"));
            ++tally.sent;
            // An offer sent before this run was settled above: recorded, found in another folder,
            // or kept while a folder that may hold its record cannot be read.
            if (!earlier || earlier->state != QLatin1String("sent"))
                scd::recordoffer(current, result.offeritem, row.description, offerdays(offerdayscount), say);
            sentrow(i);
            doevents();
            break;
        }
        case OfferOutcome::Refused:
            // eBay made no offer: the intent this run or a stopped one wrote goes.
            forgetoffer(row.item, row.userid);
            break;
        case OfferOutcome::Stopped:
            break;
        // The journal is left alone: if page 4 was reached, the "sending" entry stays, and the
        // next settling asks eBay about it.
        case OfferOutcome::PageFailed:
            unread.append(QStringLiteral("the offer of item #") + row.item + QStringLiteral(" to ") + row.userid
                          + QStringLiteral(" (") + result.page + QStringLiteral(")"));
            break;
        case OfferOutcome::SignInFailed:
            tally.failure = QStringLiteral("The eBay sign-in failed");
            return tally;
        case OfferOutcome::CredentialRefused:
            tally.failure = QStringLiteral("The offer pages' address may not carry your eBay password");
            return tally;
        }
        // The break in the switch leaves just the switch, so the loop is ended here.
        if (result.outcome == OfferOutcome::Stopped) {
            g().dialogcancelled = false;
            tally.stopped = true;
            break;
        }
    }
    if (!unread.isEmpty())
        tally.failure = QStringLiteral("eBay's pages could not be read for ") + unread.join(QStringLiteral(", "));
    return tally;
}

// Takes two rounds: the first clears up unanswered entries with eBay, the second places the sent
// ones that `current` lacks. Say `current` holds A, another folder holds B and none holds C. With
// all folders readable, B's entry goes, C is added and the answer is 2. With one folder
// unreadable, B's entry still goes, but C waits and the answer is 1.
int settleoffers(Grid& current, const std::function<void(const QString&)>& say)
{
    int recorded = 0;
    std::vector<LoggedOffer> unrecorded;
    for (LoggedOffer entry : loggedoffers()) {
        if (entry.state != QLatin1String("sent")) {
            // The check ends after page 1, so settling cannot make a new offer, and the empty
            // callback is never reached.
            const OfferResult result = sendoffer(entry.item, entry.userid, offerdays(entry.days), true, {}, say, true);
            if (result.outcome == OfferOutcome::Refused) {
                forgetoffer(entry.item, entry.userid);
                continue;
            }
            // A stop, a failed page or a failed sign-in says nothing about the offer, so the entry
            // waits for another settling.
            if (result.outcome != OfferOutcome::MadeBefore)
                continue;
            entry.state = QStringLiteral("sent");
            entry.offeritem = result.offeritem;
            logoffer(entry);
        }
        if (offerrecorded(current, entry.offeritem))
            ++recorded;
        else
            unrecorded.push_back(entry);
    }
    if (unrecorded.empty())
        return recorded;
    // An entry outlives its record's save when forgetting it failed; the seller may have moved the
    // record since. Only then are the other folders read.
    QStringList unread;
    const QSet<QString> elsewhere = scd::recordedelsewhere(current, unrecorded, unread);
    for (const LoggedOffer& entry : unrecorded) {
        if (elsewhere.contains(entry.offeritem.trimmed())) {
            forgetoffer(entry.item, entry.userid);
        } else if (!unread.isEmpty()) {
            say(QStringLiteral("Second Chance Offer Item # ") + entry.offeritem
                + QStringLiteral(" is kept for the next sending: ") + unread.join(QStringLiteral(", "))
                + QStringLiteral(" could not be read"));
        } else {
            // No folder holds it: nothing says the seller deleted it on purpose.
            scd::recordoffer(current, entry.offeritem, entry.description, offerdays(entry.days), say);
            ++recorded;
        }
    }
    return recorded;
}

bool saveofferrecords(const Grid& current)
{
    // The entries go after the save has succeeded. The other way round, a failed save could leave
    // an offer with neither a record on disk nor an entry to rebuild it from.
    const bool saved = &current == &fromgrid() ? savefolder(g().currentfolderkey) : savetogrid(QStringLiteral("ST-Current & Recent"));
    if (saved)
        forgetrecordedoffers(current);
    return saved;
}

// Looks at the grid in memory and not at the saved file, so it belongs after a save. A "sending"
// entry stays, since eBay's answer about it is still open.
void forgetrecordedoffers(const Grid& current)
{
    for (const LoggedOffer& entry : loggedoffers())
        if (entry.state == QLatin1String("sent") && offerrecorded(current, entry.offeritem))
            forgetoffer(entry.item, entry.userid);
}

} // namespace bm
