#pragma once

#include "core/outsideeffects.h"
#include "platform/savefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace bm {

class Grid;

// The journal of listed items, \Data\listed.journal: what a batch post from the inventory, a relist
// or a re-post made eBay do, written down (appended and synced) before the run takes its next step.
// These runs keep the records, marks and relist data they make in memory and save them once at
// their end; a run stopped before that (killed, a crash, a power cut) leaves its lines, and the next
// start puts them into the files (recoverlistedjournal), so that no item eBay listed loses its
// record and the same run started again lists nothing twice.
//
// An item gives two lines: "sending" just before the request that makes eBay list it (with the
// session it submits), and "listed" as soon as eBay's confirmation is read (with what the run
// records for it). One sync a line per item: the "listed" line is synced, and the "sending" line
// with it (a kill does not lose a line written, only a power cut one not synced yet). A "sending" line without its "listed" line is an item that eBay may or may not
// have listed: eBay answers a session submitted again with the item it made from it, never with a
// second one, so the next run submits that session again instead of starting a new listing (a post
// waits for it as a pre-posted item, a relist or re-post finds it here).

enum class ListedRun { Post, Relist, Repost };

struct ListedEntry {
    // Sent: the "sending" line; Confirmed: the "listed" line.
    EffectState state = EffectState::Sent;
    ListedRun run = ListedRun::Post;
    QString session;    // Sending: the session submitted
    QString itemnumber; // Listed: eBay's new item number; "" when the confirmation showed none
    QString title;      // the listing's title, for the already-up check
    // The folder file the run records into ("Data/<file>"): "Current & Recent"'s for a post, the
    // relisted or re-posted record's own otherwise.
    QString folderfile;
    // A post: the inventory item (its row when the run began, its "Item" and "Type") and the record
    // added to "Current & Recent", cell by column key (none for a scheduled item).
    int inventoryrow = -1;
    QString inventoryitem;
    QString inventorytype;
    std::vector<std::pair<QString, QString>> record;
    // A relist or re-post: the ended record ("Key", "Item #"), the "Status" and "Status Date" it
    // takes (an empty date is left alone) and the old record's links for the relist data.
    QString recordkey;
    QString olditem;
    QString status;
    QString statusdate;
    QString vendorid;
    QString stockid;
    QString reserve;

    // Which item of its run the entry is about: a post's inventory item, a relisted record's item.
    bool sameitem(const ListedEntry& other) const;
};

// The journal's codec: its entries keyed by the item of their run.
struct ListedCodec {
    using Entry = ListedEntry;
    static constexpr EffectFile kFile = EffectFile::AppendedLog;
    // The run's name and its item: a post's inventory type and item (its blanks and letter case
    // aside), a relist's or re-post's old item number ("" without one: such an entry is no other's).
    static QString key(const ListedEntry& entry);
    static EffectState state(const ListedEntry& entry) { return entry.state; }
    static QByteArray line(const ListedEntry& entry);
    static std::vector<ListedEntry> parse(const QByteArray& bytes);
};

QString listedjournalpath();
// The folder file of a folder as a line names it ("Data/<file>"); "" for a folder without one.
QString listedfolderfile(const QString& folderKey);
// The relist or re-post item of a record of the shown folder (fromgrid): its folder file, "Key",
// "Item #", title ("Description") and links.
ListedEntry listedrecord(const Grid& records, int row);
// One line of the journal (ending in a line feed), and the entries of the journal's whole lines:
// a line cut short or changed since it was written (a power cut in the middle of an append) is
// passed over.
QByteArray listedjournalline(const ListedEntry& entry);
std::vector<ListedEntry> parselistedjournal(const QByteArray& bytes);
// The journal's entries; none when there is no journal or it cannot be read.
std::vector<ListedEntry> readlistedjournal();

// The journal of the run under way. The run names each item before its steps (setitem), and the
// publication's steps write their lines through the journal that is active. A line that cannot be
// written is kept as the run's failure: no further submission goes out (sending answers false),
// and the run stops after the item, telling the seller.
class ListedJournal
{
public:
    explicit ListedJournal(ListedRun run);
    ~ListedJournal();
    ListedJournal(const ListedJournal&) = delete;
    ListedJournal& operator=(const ListedJournal&) = delete;

    // The journal of the run under way, or none.
    static ListedJournal* active();

    // The item the next lines are about (the step, session, item number and outcome left empty).
    void setitem(const ListedEntry& item);
    const ListedEntry& item() const { return m_item; }
    // The session an earlier run sent for this item without reading eBay's answer; "" when none.
    QString pendingsession() const;
    // Before the submission that lists the item; false when the line could not be written, and
    // then the submission must not go out.
    bool sending(const QString& session);
    // As soon as eBay's confirmation is read: the entry (the item's, with its outcome) written. A
    // batch post's line is synced beside the batch's next steps, and on the disk before its next
    // line (the next item's sending line) or settle() returns; a relist's or re-post's before this
    // returns.
    bool listed(ListedEntry entry);
    // Waits until the lines written are on the disk: before a submission that writes no sending line
    // goes out, and at the run's end; a sync that failed is the run's failure.
    void settle();
    // eBay's own answer to the item's submission was read and listed nothing (a refusal): its
    // session is done with. A submission neither listed nor answered so (its answer lost on the
    // way) stays written down for a relist or re-post, whose next run sends it again.
    void answered();
    // The first line that could not be written, as a sentence for the seller; "" when none.
    const QString& failure() const { return m_failure; }
    // The run's closing save reached the disk: its lines are no longer needed, nor the earlier
    // sessions it sent again and had answered. Lines of earlier runs that it did not settle stay, and
    // so do the relist and re-post sessions it sent without reading eBay's answer.
    void closed();

private:
    bool write(const ListedEntry& entry, AppendFile::Sync sync);

    ListedRun m_run;
    ListedEntry m_item;
    std::vector<ListedEntry> m_earlier;   // the journal as the run found it
    std::vector<ListedEntry> m_sent;      // this run's submissions, the last of each item
    std::vector<QString> m_sentKeys;      // the key of each of them (ListedCodec::key)
    std::vector<ListedEntry> m_settled;   // items whose submission this run had answered
    EffectJournal<ListedCodec> m_file;
    QString m_failure;
    ListedJournal* m_outer = nullptr;
};

// The titles of the items the journal holds as listed: the already-up check counts them as up even
// before the next start puts their records in place.
QStringList listedjournaltitles();

// At start-up, after the store's own recovery and before any folder, the inventory or the relist
// data is read: every listed item's record added to "Current & Recent" unless it is there, its
// inventory item no longer pre-posted, a relisted or re-posted record's marks and relist data row
// put in place; a post sent without an answer waits as a pre-posted item with its session. The
// files change together (DataFileSet). The journal then keeps only the relists and re-posts sent
// without an answer, for their next run; a file that cannot be read keeps the whole journal for
// the next start. Throws TableFileError or StoreTransactionError when the files cannot be written
// (the journal stays).
void recoverlistedjournal();

} // namespace bm
