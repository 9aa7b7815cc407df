#include "netexchange/networkexchange.h"

#include "archive/archivegrid.h"
#include "archive/backup.h"
#include "buyers/buyerfiles.h"
#include "buyers/mailroutes.h"
#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "web/storewinners.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace bm {

namespace networkexchange_detail {

const QString kCurrent = QStringLiteral("ST-Current & Recent");
constexpr int kAddressWidth = 105;

int column(const char* key)
{
    // Asked for several cells of every imported record: the keys' places are gathered once.
    static const QHash<QString, int> places = [] {
        QHash<QString, int> byKey;
        for (int c = 0; c < SaleRecordKeys().size(); ++c)
            byKey.insert(SaleRecordKeys()[c], c);
        return byKey;
    }();
    return places.value(QLatin1String(key), -1);
}

// The places, in the default key order (a network file's), of the cells an import reads or sets
// for every record: looked up once, not per record.
struct ImportColumns {
    int item = column("Item #");
    int userid = column("UserID");
    int ar = column("AR");
    int unr = column("UNR");
    int key = column("Key");
    int status = column("Status");
    int es = column("ES");
    int end = column("Auction End");
    int store = column("Store");
    int qty = column("Qty");
    int bid = column("Current Bid");
};

const ImportColumns& importcolumns()
{
    static const ImportColumns places;
    return places;
}

// The 56 cells of a record row, in the default key order, "Item #" trimmed.
QStringList recordcells(const Grid& grid, int row)
{
    QStringList cells;
    for (const QString& key : SaleRecordKeys())
        cells.append(grid.TextMatrix(row, grid.colIndexOf(key)));
    cells[column("Item #")] = cells[column("Item #")].trimmed();
    return cells;
}

Failure failureof(const std::exception& e, const char* title)
{
    const ArchiveFailure failure = archivefailure(e);
    return Failure::inFailureBox(failure.number, failure.description, QString::fromLatin1(title));
}

// A failure from a step below (the store), handed on as it is.
void keep(std::optional<Failure>& told, std::vector<Failure>& said)
{
    if (told)
        said.push_back(std::move(*told));
    told.reset();
}

// The buyer texts the file carries instead of the flags; nothing when a buyer file could not be
// read (the seller was told), so the export stops before anything leaves.
bool putbuyertexts(QStringList& cells)
{
    const QString userid = cells[column("UserID")].trimmed();
    QString address;
    QString notes;
    if (!userid.isEmpty()) {
        const std::optional<QString> stored = buyeraddresstext(userid);
        const std::optional<QString> note = buyernotestext(userid);
        if (!stored || !note)
            return false;
        if (!stored->isEmpty())
            address = stored->leftJustified(kAddressWidth, QLatin1Char(' '));
        notes = note->trimmed();
    }
    cells[column("AR")] = address;
    cells[column("UNR")] = notes;
    return true;
}

// The recipient, when \Config\networkrecipients.txt lists the addresses to choose from: asked before
// the records leave their folder, so that nothing waits on the seller with them in the outbox.
void chooseRecipient(const NetworkExportAsker& ask)
{
    const QString list = g().apppath + QStringLiteral("/Config/networkrecipients.txt");
    if (!QFileInfo::exists(list))
        return;
    QFile file(list);
    QStringList recipients;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (!line.isEmpty())
                recipients.append(line);
        }
    }
    const std::optional<QString> chosen = ask.recipient(recipients, settings().networkemail);
    setSetting(&Settings::networkemail, chosen.value_or(QString()).trimmed());
}

// Mails Network.dat to the network address; the answer says where the records are when there is no
// address or the mail did not go.
std::optional<Failure> sendnetworkdata(const QString& path, int count)
{
    const QString address = settings().networkemail.trimmed();
    if (!address.contains(QLatin1Char('@')))
        return Failure::inMessageBox(QStringLiteral("Network.dat file saved to Brindlemark Folder"),
                                     QStringLiteral("Network Data Saved"), MsgIcon::Information);
    const QString subject =
        QStringLiteral("Brindlemark Data - ") + clock().now().toString(QStringLiteral("MMM-dd-yyyy hh:mm:ss"));
    // One box for a mail that did not go: where the records are, and the mail's reason after it.
    std::optional<Failure> mailSays;
    if (!sendmapimailwith(address, subject, QString::number(count) + QStringLiteral(" Records Attached"), {path},
                          mailSays))
        return Failure::inMessageBox(QString::number(count)
                                         + QStringLiteral(" Records are in Network.dat in the Brindlemark folder and were "
                                                          "not sent.")
                                         + (mailSays ? QStringLiteral("\r\n\r\n") + mailSays->shownText() : QString()),
                                     QString::fromLatin1(kNotSentTitle), MsgIcon::Exclamation);
    return std::nullopt;
}

// The records of an export on their way to Network.dat, switched in with the folder they left.
QString outboxpath()
{
    return g().apppath + QStringLiteral("/Data/network.outbox");
}

// Network.dat becomes the outbox's records, an existing other one kept aside first. Done again
// after a stop, it keeps nothing twice: a Network.dat that already holds them stays.
bool placenetworkfile(std::optional<Failure>& told)
{
    const QString path = networkdatapath();
    try {
        QFile outbox(outboxpath());
        if (!outbox.open(QIODevice::ReadOnly))
            throw TableFileError(TableFileError::Kind::Unreadable, outboxpath(), outbox.errorString());
        const QByteArray bytes = outbox.readAll();
        QFile current(path);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
            return true;
        if (QFileInfo::exists(path))
            copyfileatomically(path, keptnetworkdatapath());
        copyfileatomically(outboxpath(), path);
    } catch (const std::exception& e) {
        windowstate().status.setText(QStringLiteral("Error Exporting Records"));
        told = failureof(e, kExportErrorTitle);
        return false;
    }
    return true;
}

class BulkUpdating
{
public:
    BulkUpdating() { g().bulkupdating = true; }
    ~BulkUpdating() { g().bulkupdating = false; }
    BulkUpdating(const BulkUpdating&) = delete;
    BulkUpdating& operator=(const BulkUpdating&) = delete;
};

// ---- import ----

// The cells of a file's record the import reads as text (the others it copies as bytes).
bool readsbytext(int c)
{
    static const std::vector<bool> read = [] {
        std::vector<bool> byText(static_cast<size_t>(SaleRecordKeys().size()), false);
        for (const char* key : {"Item #", "UserID", "AR", "UNR", "ES", "Auction End", "Store", "Qty", "Current Bid"})
            byText[static_cast<size_t>(column(key))] = true;
        return byText;
    }();
    return read[static_cast<size_t>(c)];
}

// The record of the file's row r as the 56 cells in the default key order, "Item #" trimmed: the
// cells the import reads as text, the others empty (they are copied as the file's bytes). The file's
// first row was checked to be the record keys in that order.
QStringList copynetworkrow(const Grid& net, int r)
{
    QStringList cells;
    for (int c = 0; c < SaleRecordKeys().size(); ++c)
        cells.append(readsbytext(c) ? net.TextMatrix(r, c) : QString());
    QString& item = cells[importcolumns().item];
    item = item.trimmed();
    return cells;
}

QString endedpath()
{
    return g().apppath + QStringLiteral("/Data/Ended.dat");
}

// A file whose first row holds every record key this version knows and keys besides: a later
// version's records, which this one would import without the cells it does not know.
bool fromnewerversion(const Grid& net)
{
    if (net.Rows() < 1 || net.Cols() <= SaleRecordKeys().size())
        return false;
    const QStringList first = net.rowTexts(0);
    return std::all_of(SaleRecordKeys().begin(), SaleRecordKeys().end(),
                       [&first](const QString& key) { return first.contains(key); });
}

// The ledger of imported files: digest, time; no key row.
void readledger(Grid& ledger)
{
    if (QFileInfo::exists(networkimportspath()))
        ledger.LoadGrid(networkimportspath());
}

int ledgerrow(const Grid& ledger, const QByteArray& digest)
{
    for (int r = 0; r < ledger.Rows(); ++r)
        if (ledger.TextMatrix(r, 0) == QString::fromLatin1(digest))
            return r;
    return -1;
}

// A buyer text of the file, to be stored on this copy with the others of the import; answers the
// record's flag. A blank text stores nothing, leaves what this copy holds and leaves the record's
// cell blank, for the address as for the notes: the file did not carry a text for this record. The
// texts are part of the import: one that cannot be stored fails it whole, told once.
QString buyertext(const QString& userid, const QString& text, bool address, BuyerTexts& texts)
{
    if (userid.isEmpty() || text.trimmed().isEmpty())
        return QString();
    if (exceedsfield(text.trimmed(), address ? kAddressWidth : kNotesWidth))
        throw std::runtime_error(QStringLiteral("The %1 of the buyer %2 could not be stored (it is longer than the "
                                                "%3 characters its field holds). Nothing was imported.")
                                     .arg(address ? QStringLiteral("address") : QStringLiteral("notes"), userid)
                                     .arg(address ? kAddressWidth : kNotesWidth)
                                     .toStdString());
    texts.userid = userid;
    (address ? texts.address : texts.notes) = text;
    return QStringLiteral("1");
}

// The buyer texts of the whole file, stored as one batch before the records' change is committed:
// a file counts as imported only with them.
void storebuyertextsofimport(const std::vector<BuyerTexts>& texts)
{
    try {
        storebuyertexts(texts);
    } catch (const std::exception& e) {
        throw std::runtime_error(QStringLiteral("The addresses and notes of the file's buyers could not be stored "
                                                "(%1). Nothing was imported; import the file again once the buyer "
                                                "files can be written.")
                                     .arg(QString::fromUtf8(e.what()))
                                     .toStdString());
    }
}

// The ended sales of one import, registered so that this copy's refresh meets each as held: a store
// sale in the store-winner list, any other in the ended list. The ended list's items are gathered
// once, not searched per record.
class EndedSales
{
public:
    EndedSales()
    {
        const Grid& ended = endedgrid();
        m_itemCol = ended.ColIndex(QStringLiteral("Item #"));
        m_endCol = ended.ColIndex(QStringLiteral("Auction End"));
        if (m_itemCol >= 0)
            for (int r = 1; r < ended.Rows(); ++r)
                m_items.insert(ended.TextMatrix(r, m_itemCol).toCaseFolded());
    }
    void add(const QStringList& cells)
    {
        const ImportColumns& at = importcolumns();
        const QString item = cells[at.item];
        const QString end = cells[at.end];
        if (item.isEmpty() || end.isEmpty())
            return;
        const QString userid = cells[at.userid].trimmed();
        if (std::lround(cells[at.store].trimmed().toDouble()) == 1 && !userid.isEmpty()) {
            m_storeSalesAdded |= m_storeSales.note(userid, end, item, cells[at.qty], cells[at.bid]);
            return;
        }
        if (m_itemCol < 0 || m_endCol < 0 || m_items.contains(item.toCaseFolded()))
            return;
        m_items.insert(item.toCaseFolded());
        Grid& ended = endedgrid();
        const int row = ended.Rows();
        ended.setRows(row + 1);
        ended.setTextMatrix(row, m_itemCol, item);
        ended.setTextMatrix(row, m_endCol, end.left(11));
    }

    bool storeSalesAdded() const { return m_storeSalesAdded; }

private:
    int m_itemCol = -1;
    int m_endCol = -1;
    QSet<QString> m_items;
    ImportedStoreSales m_storeSales;
    bool m_storeSalesAdded = false;
};

// The status folder of a status as the status table spells it; empty when it has none.
QString statusfolderof(const QString& status)
{
    if (status.isEmpty())
        return QString();
    if (status.compare(QStringLiteral("Completed"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Completed");
    const Grid& table = brindgrid();
    for (int r = 0; r < table.Rows(); ++r)
        if (table.TextMatrix(r, 1).compare(status, Qt::CaseInsensitive) == 0)
            return table.TextMatrix(r, 1);
    return QString();
}

bool transfersnetworkstatus()
{
    return settings().networkautotransfer == 1 && !settings().keepsamefolder;
}

// An imported record: its row in the file and the cells the import sets (the record key's column
// and the cell's new bytes, kept for as long as rows point at them).
struct ImportedRecord {
    int fileRow = 0;
    std::vector<std::pair<int, QByteArray>> made;
    QString status;
};

// The places of the 56 record columns in a folder's grid; empty when it lacks one (`said` says so).
std::vector<int> recordcolumnsof(const Grid& grid, std::vector<Failure>& said)
{
    std::vector<int> places;
    for (const QString& key : SaleRecordKeys()) {
        places.push_back(grid.ColIndex(key));
        if (places.back() < 0) {
            said.push_back(Failure::inErrorBox(381, QStringLiteral("The target folder has no column \"%1\".").arg(key),
                                               QStringLiteral("Error Transfering Data. Transfer Incomplete")));
            return {};
        }
    }
    return places;
}

// The row of a folder for the record: the file's bytes, each in the folder's column of its key, and
// the cells the import set.
std::vector<QByteArrayView> folderrow(const Grid& net, const ImportedRecord& record, const std::vector<int>& places,
                                      int cols)
{
    std::vector<QByteArrayView> row(static_cast<size_t>(cols));
    // The file's line is split once; a cell with an escape is read through the grid, which keeps
    // its text.
    std::vector<tableline::CellSpan> cells;
    tableline::cellsOf(net.packedRow(record.fileRow), net.Cols(), cells);
    for (size_t c = 0; c < places.size(); ++c) {
        const bool plain = c < cells.size() && !cells[c].escaped;
        row[static_cast<size_t>(places[c])] = plain ? cells[c].written() : net.cellView(record.fileRow, static_cast<int>(c));
    }
    for (const auto& [c, bytes] : record.made)
        row[static_cast<size_t>(places[static_cast<size_t>(c)])] = bytes;
    return row;
}

// The order of the records in the folders: the last of the file first and, with the transfer, those
// of one status together (letter case aside), in the order the grid's sort of a status column gives.
std::vector<size_t> arrivalorder(const std::vector<ImportedRecord>& records, bool byStatus)
{
    std::vector<size_t> order(records.size());
    std::iota(order.rbegin(), order.rend(), size_t{0});
    if (!byStatus || order.empty())
        return order;
    Grid statuses;
    statuses.setCols(2);
    statuses.setRows(static_cast<int>(order.size()) + 1);
    for (size_t i = 0; i < order.size(); ++i) {
        statuses.setTextMatrix(static_cast<int>(i) + 1, 0, records[order[i]].status);
        statuses.setTextMatrix(static_cast<int>(i) + 1, 1, QString::number(order[i]));
    }
    statuses.Sort(1, static_cast<int>(order.size()), 0, SortOrder::StringNoCaseAscending);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = statuses.TextMatrix(static_cast<int>(i) + 1, 1).toULongLong();
    return order;
}

// The status folders an import with the transfer moves records on to, in the same change as the
// shown folder: each loaded once and enlisted before it changes (the grids outlive the change). Statuses whose folders share one
// file (twins) fill that file's one grid. A folder that cannot be loaded (the seller told) keeps its
// records in the shown folder, with their status, as a move that fails does.
class TransferTargets
{
public:
    struct Target {
        Grid* grid = nullptr;          // null: the records stay in the shown folder
        std::vector<int> places;
        std::vector<std::vector<QByteArrayView>> rows;
    };

    // The status folder a record of this status moves to, spelt as the status table spells it;
    // empty when it stays (no folder, or the shown one).
    QString folderOf(const QString& status)
    {
        const auto known = m_folderOf.constFind(status);
        if (known != m_folderOf.cend())
            return *known;
        QString folder = statusfolderof(status);
        if (!folder.isEmpty() && samefolderfile(QStringLiteral("ST-") + folder, kCurrent))
            folder.clear();
        m_folderOf.insert(status, folder);
        return folder;
    }

    // `changeTold` is what the import's change tells: a folder it refuses is kept in `said` at once,
    // before the next refusal could take its place.
    TransferTargets(std::vector<Failure>& said, std::optional<Failure>& changeTold)
        : m_said(said)
        , m_changeTold(changeTold)
    {
    }

    // The target of a folder; its grid is null when it could not be loaded, lacks record columns or
    // was refused by the change (each such folder told in `said`, in the order met).
    Target& targetOf(const QString& folder, FolderChange& change)
    {
        // Each folder's file is looked up once (a look in the data folder for its letter case), not
        // once a record.
        if (const auto named = m_byFolder.find(folder); named != m_byFolder.end())
            return *named->second;
        const QString key = QStringLiteral("ST-") + folder;
        const QString file = storedfolderfile(key).toCaseFolded();
        // A folder whose name the store refuses has no file: it shares no target with another such
        // folder, so that each is told.
        if (file.isEmpty()) {
            Target& refused = m_unfiled[folder];
            m_byFolder.emplace(folder, &refused);
            Grid unloaded;
            std::optional<Failure> told;
            loadfolderinto(unloaded, key, told);
            keep(told, m_said);
            return refused;
        }
        const auto known = m_byFile.find(file);
        if (known != m_byFile.end()) {
            m_byFolder.emplace(folder, &known->second);
            return known->second;
        }
        Target& target = m_byFile[file];
        m_byFolder.emplace(folder, &target);
        // The other record grid already holding the folder is taken as it is; any other is read.
        Grid* grid = &togrid();
        if (!holdsfolder(*grid, key))
            grid = m_grids.emplace_back(std::make_unique<Grid>()).get();
        // A damaged file kept aside is told and the folder goes on empty; one not read is told and
        // keeps its records in the shown folder.
        std::optional<Failure> told;
        const bool loaded = loadfolderinto(*grid, key, told);
        keep(told, m_said);
        if (!loaded)
            return target;
        target.places = recordcolumnsof(*grid, m_said);
        if (target.places.empty())
            return target;
        if (change.enlist(*grid, key))
            target.grid = grid;
        else
            keep(m_changeTold, m_said);
        return target;
    }

    // Appends each target's rows to its folder.
    void addrows()
    {
        for (auto& [file, target] : m_byFile)
            if (target.grid && !target.rows.empty())
                target.grid->AddRowCells(target.rows);
    }

private:
    std::vector<Failure>& m_said;
    std::optional<Failure>& m_changeTold;
    QHash<QString, QString> m_folderOf;
    std::map<QString, Target> m_byFile;
    std::map<QString, Target> m_unfiled;     // folders without a file, by name: their records stay
    std::map<QString, Target*> m_byFolder;   // into m_byFile or m_unfiled, whose entries stay where they are
    std::vector<std::unique_ptr<Grid>> m_grids;
};

} // namespace networkexchange_detail

namespace ned = networkexchange_detail;

QString networkdatapath()
{
    return g().apppath + QStringLiteral("/Network.dat");
}

QString keptnetworkdatapath()
{
    // Two files kept within one second (a stopped export finished just before the next) must not
    // share a name: the later would replace the earlier and its records with it.
    const QString stem =
        g().apppath + QStringLiteral("/Network-") + clock().now().toString(QStringLiteral("yyyy-MM-dd-hhmmss"));
    QString path = stem + QStringLiteral(".dat");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".dat");
    return path;
}

QString networkimportspath()
{
    return g().apppath + QStringLiteral("/Data/networkimports.dat");
}

static void exportselectedrecords(const NetworkExportAsker& ask, std::vector<Failure>& said)
{
    // The outbox of an export that could not put its file in place is the only home of its records:
    // its command made it Network.dat first (finishnetworkexport); one still there is not written again.
    if (QFileInfo::exists(ned::outboxpath()))
        return;
    Grid& from = fromgrid();
    const int n = from.SelectedRows();
    if (n < 1 || windowstate().workarea.shows(WorkAreaGrid::Archive))
        return;
    if (!ask.confirm(n))
        return;
    ned::chooseRecipient(ask);
    ned::BulkUpdating bulk;
    const QString path = networkdatapath();
    std::vector<int> rows;
    std::optional<Failure> told;
    {
        BusyScope scope(BusyScope::Commands::Keep);
        windowstate().status.setText(QStringLiteral("Exporting ") + QString::number(n) + QStringLiteral(" Records..."));
        doevents();
        Grid net;
        writeDefaultKeyRow(net);
        for (int i = 0; i < n; ++i) {
            const int row = from.SelectedRow(i);
            QStringList cells = ned::recordcells(from, row);
            if (!ned::putbuyertexts(cells)) {
                scope.setExitStatusText(QStringLiteral("Error Exporting Records"));
                return;
            }
            net.AddItem(cells);
            rows.push_back(row);
        }
        // The records leave the folder and enter the outbox in one change of the store: a program
        // stopped anywhere has them in exactly one of the two.
        FolderChange change(QStringLiteral("exporting network data"), told);
        if (!change.enlist(from, g().currentfolderkey)) {
            scope.setExitStatusText(QStringLiteral("Error Exporting Records"));
            ned::keep(told, said);
            return;
        }
        from.removeRows(rows);
        try {
            change.stageFile(ned::outboxpath(), [&net](const QString& staged) { saveTableFile(staged, net); });
        } catch (const std::exception& e) {
            change.rollback();
            scope.setExitStatusText(QStringLiteral("Error Exporting Records"));
            said.push_back(ned::failureof(e, kExportErrorTitle));
            return;
        }
        if (!change.commit()) {
            scope.setExitStatusText(QStringLiteral("Error Exporting Records"));
            ned::keep(told, said);
            return;
        }
        scope.setExitStatusText(QStringLiteral("Done"));
    }
    if (!ned::placenetworkfile(told)) {
        ned::keep(told, said);
        return;
    }
    if (std::optional<Failure> sent = ned::sendnetworkdata(path, n))
        said.push_back(std::move(*sent));
    QFile::remove(ned::outboxpath());
    windowstate().status.setText(QStringLiteral("Done"));
    said.push_back(Failure::inMessageBox(QString::number(n) + QStringLiteral(" Records Exported"),
                                         QStringLiteral("Network Data Exported"), MsgIcon::Information));
}

NetworkRun exportnetworkdata(const NetworkExportAsker& ask)
{
    NetworkRun run;
    if (settings().networksetupdone == 0) {
        run.ending = NetworkRun::Ending::NotSetUp;
        return run;
    }
    exportselectedrecords(ask, run.told);
    return run;
}

std::optional<Failure> finishnetworkexport()
{
    if (!QFileInfo::exists(ned::outboxpath()))
        return std::nullopt;
    std::optional<Failure> told;
    if (!ned::placenetworkfile(told))
        return told;
    int count = 0;
    try {
        Grid net;
        net.LoadGrid(networkdatapath());
        count = std::max(0, net.Rows() - 1);
    } catch (const std::exception&) {
        // The count only words the message; the file was just written whole.
    }
    QFile::remove(ned::outboxpath());
    return Failure::inMessageBox(QStringLiteral("The last network export was stopped before its end: its ") + QString::number(count)
                                     + QStringLiteral(" Records are in Network.dat in the Brindlemark folder and may not have "
                                                      "been sent."),
                                 QString::fromLatin1(kNotSentTitle), MsgIcon::Exclamation);
}

static void importchosenfile(const QString& path, const NetworkImportAsker& ask, std::vector<Failure>& said)
{
    if (path.isEmpty())
        return;
    Grid net;
    // The file is read once: its digest (the ledger's name for it) is worked out beside the reading
    // and handed over unfinished, first wanted once the seller has said yes to the import.
    PendingDigest pending;
    try {
        net.LoadGrid(path, pending);
    } catch (const std::exception& e) {
        said.push_back(ned::failureof(e, kImportErrorTitle));
        return;
    }
    if (ned::fromnewerversion(net)) {
        said.push_back(Failure::inFailureBox(
            13,
            QFileInfo(path).fileName()
                + QStringLiteral(" was written by a newer version of Brindlemark: its records have %1 "
                                 "columns where this version knows %2. Nothing was imported. Update "
                                 "Brindlemark on this computer to the version of the copy that sent the "
                                 "file, then import it again.")
                      .arg(net.Cols())
                      .arg(SaleRecordKeys().size()),
            QString::fromLatin1(kImportErrorTitle)));
        return;
    }
    if (net.Rows() < 1 || net.Cols() != SaleRecordKeys().size() || net.rowTexts(0) != SaleRecordKeys()) {
        said.push_back(Failure::inFailureBox(13,
                                             QFileInfo(path).fileName()
                                                 + QStringLiteral(" is no Brindlemark network data file: its first row is not the 56 "
                                                                  "record keys. Nothing was imported."),
                                             QString::fromLatin1(kImportErrorTitle)));
        return;
    }
    const int n = net.Rows() - 1;
    if (n < 1)
        return;
    if (!ask.confirm(n))
        return;
    Grid ledger;
    try {
        ned::readledger(ledger);
    } catch (const std::exception& e) {
        said.push_back(ned::failureof(e, kImportErrorTitle));
        return;
    }
    const QByteArray digest = pending.get();
    if (const int seen = ned::ledgerrow(ledger, digest); seen >= 0) {
        if (!ask.again(ledger.TextMatrix(seen, 1), n))
            return;
    }
    Globals& gl = g();
    std::optional<Failure> told;
    if (gl.currentfolderkey != ned::kCurrent) {
        if (gridloadedwhole(fromgrid()) && !saveFolderIfChanged(gl.currentfolderkey, told)) {
            ned::keep(told, said);
            return;
        }
        gl.currentfolderkey = ned::kCurrent;
        selectfoldernode();
        const bool loaded = loadfolder(gl.currentfolderkey, told);
        ned::keep(told, said);
        if (!loaded)
            return;
    }
    if (!gridloadedwhole(fromgrid()))
        return;
    ned::BulkUpdating bulk;
    int stayed = 0;
    {
        BusyScope scope(BusyScope::Commands::Keep);
        windowstate().status.setText(QStringLiteral("Importing ") + QString::number(n) + QStringLiteral(" Records..."));
        doevents();
        // The records, the file's entry in the list of imported files and the ended list are
        // written in one change of the store: a run stopped before it imported nothing and is asked
        // no question again; one stopped after it is asked before it imports the file twice.
        const int row = ledger.Rows();
        ledger.setCols(2);
        ledger.setRows(row + 1);
        ledger.setTextMatrix(row, 0, QString::fromLatin1(digest));
        ledger.setTextMatrix(row, 1, clock().now().toString(QStringLiteral("MMM-dd-yyyy hh:mm:ss")));
        loadendedgrid();
        windowstate().progress.setColors(QColor(50, 250, 50), windowstate().progress.state().back);
        windowstate().progress.setMaximum(n);
        Grid& from = fromgrid();
        const bool transfer = ned::transfersnetworkstatus();
        ned::TransferTargets targets(said, told);
        FolderChange change(QStringLiteral("importing network data"), told);
        if (!change.enlist(from, gl.currentfolderkey)) {
            scope.setExitStatusText(QStringLiteral("Error Importing Records"));
            ned::keep(told, said);
            return;
        }
        try {
            // One write of the key counter for the whole file, not one per record.
            RecordKeyBlock keyBlock(n);
            ned::EndedSales endedSales;
            std::vector<BuyerTexts> buyerTexts;
            std::vector<ned::ImportedRecord> records(static_cast<size_t>(n));
            const ned::ImportColumns& at = ned::importcolumns();
            for (int r = 1; r <= n; ++r) {
                QStringList cells = ned::copynetworkrow(net, r);
                const QString userid = cells[at.userid].trimmed();
                BuyerTexts texts;
                cells[at.ar] = ned::buyertext(userid, cells[at.ar], true, texts);
                cells[at.unr] = ned::buyertext(userid, cells[at.unr], false, texts);
                if (!texts.userid.isEmpty())
                    buyerTexts.push_back(std::move(texts));
                cells[at.key] = QString::number(getnextkey());
                if (std::lround(cells[at.es].trimmed().toDouble()) > 0)
                    endedSales.add(cells);
                ned::ImportedRecord& record = records[static_cast<size_t>(r - 1)];
                record.fileRow = r;
                // The cells are copied as the file's bytes; only those the import sets are made anew.
                for (const int c : {at.item, at.ar, at.unr, at.key})
                    record.made.emplace_back(c, cells[c].toUtf8());
                if (transfer)
                    record.status = net.TextMatrix(r, at.status);
                windowstate().progress.setValue(r);
            }
            ned::storebuyertextsofimport(buyerTexts);
            // At the top of the shown folder, or with the transfer at the end of the folder of their
            // status (spelt as the status table spells it), all in this one change.
            const std::vector<int> shownPlaces = [&from] {
                std::vector<int> places;
                for (const QString& key : SaleRecordKeys())
                    places.push_back(from.colIndexOf(key));
                return places;
            }();
            std::vector<std::vector<QByteArrayView>> staying;
            for (const size_t i : ned::arrivalorder(records, transfer)) {
                ned::ImportedRecord& record = records[i];
                const QString folder = transfer ? targets.folderOf(record.status) : QString();
                if (folder.isEmpty()) {
                    staying.push_back(ned::folderrow(net, record, shownPlaces, from.Cols()));
                    continue;
                }
                record.made.emplace_back(at.status, folder.toUtf8());
                ned::TransferTargets::Target& target = targets.targetOf(folder, change);
                if (target.grid)
                    target.rows.push_back(ned::folderrow(net, record, target.places, target.grid->Cols()));
                else
                    staying.push_back(ned::folderrow(net, record, shownPlaces, from.Cols()));
            }
            from.AddRowCells(staying, 1);
            targets.addrows();
            stayed = static_cast<int>(staying.size());
            // Each staged file is written without a sync of its own: the commit syncs them with the
            // folders' files, each file and then \Data once, rather than a file and its folder each.
            change.stageTable(networkimportspath(), ledger);
            // The ended list cleaned of old items here, so that it is written once, with the records.
            if (endedgrid().Rows() > 1) {
                cleanEndedList(endedgrid(), ebaydate());
                change.stageTable(ned::endedpath(), endedgrid());
            }
            if (endedSales.storeSalesAdded()) {
                trimstorewinners();
                change.stageTable(storewinnerspath(), newstorewinnersgrid());
            }
        } catch (const std::exception& e) {
            change.rollback();
            loadendedgrid();
            loadstorewin();
            windowstate().progress.setValue(0);
            scope.setExitStatusText(QStringLiteral("Error Importing Records"));
            ned::keep(told, said);   // a target folder its change refused, told before what stopped the run
            said.push_back(ned::failureof(e, kImportErrorTitle));
            return;
        }
        if (!change.commit()) {
            loadendedgrid();
            loadstorewin();
            windowstate().progress.setValue(0);
            scope.setExitStatusText(QStringLiteral("Error Importing Records"));
            ned::keep(told, said);
            return;
        }
        ned::keep(told, said);   // a target folder its change refused: its records stayed in the shown one
        from.setSelectedRows([stayed] {
            std::vector<int> rows;
            for (int r = 1; r <= stayed; ++r)
                rows.push_back(r);
            return rows;
        }());
        windowstate().progress.setValue(0);
        scope.setExitStatusText(QStringLiteral("Done"));
    }
    said.push_back(Failure::inMessageBox(QString::number(n) + QStringLiteral(" Records Imported"),
                                         QStringLiteral("Network Data Imported"), MsgIcon::Information));
}

NetworkRun importnetworkdata(const QString& path, const NetworkImportAsker& ask)
{
    NetworkRun run;
    if (settings().networksetupdone == 0) {
        run.ending = NetworkRun::Ending::NotSetUp;
        return run;
    }
    importchosenfile(path, ask, run.told);
    return run;
}

} // namespace bm
