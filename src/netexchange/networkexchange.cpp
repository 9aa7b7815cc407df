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
#include "netexchange/networksetupform.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "web/storewinners.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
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

// The 56 cells of a record row, in the default key order, "Item #" trimmed.
QStringList recordcells(const Grid& grid, int row)
{
    QStringList cells;
    for (const QString& key : SaleRecordKeys())
        cells.append(grid.TextMatrix(row, grid.colIndexOf(key)));
    cells[column("Item #")] = cells[column("Item #")].trimmed();
    return cells;
}

void tell(const std::exception& e, const char* title)
{
    const ArchiveFailure failure = archivefailure(e);
    showFailureBox(failure.number, failure.description, QString::fromLatin1(title));
}

// The buyer texts the file carries instead of the flags; nothing when a buyer file could not be
// read (the seller was told), so the export stops before anything leaves.
bool putbuyertexts(QStringList& cells)
{
    const QString userid = cells[column("UserID")].trimmed();
    QString address;
    QString notes;
    if (!userid.isEmpty()) {
        const std::optional<QString> stored = hooks().buyers.addresstext(userid);
        const std::optional<QString> note = hooks().buyers.usernotestext(userid);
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

void sendnetworkdata(const QString& path, int count)
{
    const QString list = g().apppath + QStringLiteral("/Config/networkrecipients.txt");
    if (QFileInfo::exists(list)) {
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
        const std::optional<QString> chosen =
            dialogs().input(QStringLiteral("Select Recipient of Data\n") + recipients.join(QLatin1Char('\n')),
                            QStringLiteral("Network Data Email Recipient"), settings().networkemail);
        setSetting(&Settings::networkemail, chosen.value_or(QString()).trimmed());
    }
    const QString address = settings().networkemail.trimmed();
    if (!address.contains(QLatin1Char('@'))) {
        dialogs().message(QStringLiteral("Network.dat file saved to Brindlemark Folder"),
                          QStringLiteral("Network Data Saved"), MsgButtons::OkOnly, MsgIcon::Information);
        return;
    }
    const QString subject =
        QStringLiteral("Brindlemark Data - ") + clock().now().toString(QStringLiteral("MMM-dd-yyyy hh:mm:ss"));
    if (!sendmapimailwith(address, subject, QString::number(count) + QStringLiteral(" Records Attached"), {path}))
        dialogs().message(QString::number(count)
                              + QStringLiteral(" Records are in Network.dat in the Brindlemark folder and were "
                                               "not sent."),
                          QString::fromLatin1(kNotSentTitle), MsgButtons::OkOnly, MsgIcon::Exclamation);
}

// The records of an export on their way to Network.dat, switched in with the folder they left.
QString outboxpath()
{
    return g().apppath + QStringLiteral("/Data/network.outbox");
}

// Network.dat becomes the outbox's records, an existing other one kept aside first. Done again
// after a stop, it keeps nothing twice: a Network.dat that already holds them stays.
bool placenetworkfile()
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
        tell(e, kExportErrorTitle);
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
    cells[column("Item #")] = cells[column("Item #")].trimmed();
    return cells;
}

QString endedpath()
{
    return g().apppath + QStringLiteral("/Data/Ended.dat");
}

QByteArray digestof(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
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

// A buyer text of the file stored on this copy; answers the record's flag. A blank text stores
// nothing, leaves what this copy holds and leaves the record's cell blank, for the address as for
// the notes: the file did not carry a text for this record. The texts are part of the import: one
// that cannot be stored throws, and the import stops whole with one message, not one per buyer.
QString storebuyertext(const QString& userid, const QString& text, bool address)
{
    if (userid.isEmpty() || text.trimmed().isEmpty())
        return QString();
    try {
        address ? storeaddress(userid, text) : storeusernotes(userid, text);
    } catch (const std::exception& e) {
        throw std::runtime_error(QStringLiteral("The %1 of the buyer %2 could not be stored (%3). Nothing was "
                                                "imported; import the file again once the buyer files can be "
                                                "written.")
                                     .arg(address ? QStringLiteral("address") : QStringLiteral("notes"), userid,
                                          QString::fromUtf8(e.what()))
                                     .toStdString());
    }
    return QStringLiteral("1");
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
        const QString item = cells[column("Item #")];
        const QString end = cells[column("Auction End")];
        if (item.isEmpty() || end.isEmpty())
            return;
        const QString userid = cells[column("UserID")].trimmed();
        if (std::lround(cells[column("Store")].trimmed().toDouble()) == 1 && !userid.isEmpty()) {
            m_storeSalesAdded |= m_storeSales.note(userid, end, item, cells[column("Qty")], cells[column("Current Bid")]);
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

// Moves the imported records (by key; rows 1 to `count` of the shown folder) to the folders of
// their status, one folder at a time.
void transfernetworkstatus(const QSet<QString>& keys, int count)
{
    if (!transfersnetworkstatus())
        return;
    Grid& from = fromgrid();
    const int keyCol = from.colIndexOf(QStringLiteral("Key"));
    const int statusCol = from.colIndexOf(QStringLiteral("Status"));
    std::map<QString, QSet<QString>> byFolder;
    for (int r = 1; r <= count && r < from.Rows(); ++r) {
        if (!keys.contains(from.TextMatrix(r, keyCol)))
            continue;
        const QString folder = statusfolderof(from.TextMatrix(r, statusCol));
        if (folder.isEmpty() || QStringLiteral("ST-") + folder == kCurrent)
            continue;
        from.setTextMatrix(r, statusCol, folder);
        byFolder[folder].insert(from.TextMatrix(r, keyCol));
    }
    for (const auto& [folder, moving] : byFolder) {
        std::vector<int> rows;
        for (int r = 1; r <= count && r < from.Rows(); ++r)
            if (moving.contains(from.TextMatrix(r, keyCol)))
                rows.push_back(r);
        if (transferrecords(rows, QStringLiteral("ST-") + folder))
            count -= static_cast<int>(rows.size());
    }
}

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

void exportnetworkdata()
{
    if (settings().networksetupdone == 0) {
        shownetworksetupform();
        return;
    }
    // The outbox of an export that could not put its file in place is the only home of its records:
    // it becomes Network.dat before a new export writes the outbox again.
    finishnetworkexport();
    if (QFileInfo::exists(ned::outboxpath()))
        return;
    Grid& from = fromgrid();
    const int n = from.SelectedRows();
    if (n < 1 || hooks().archive.archivegridvisible())
        return;
    if (dialogs().message(QStringLiteral("Export ") + QString::number(n)
                              + QStringLiteral(" Selected Records to Network Data?"),
                          QStringLiteral("Confirm Export Data"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    ned::BulkUpdating bulk;
    const QString path = networkdatapath();
    std::vector<int> rows;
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
        FolderChange change(QStringLiteral("exporting network data"));
        if (!change.enlist(from, g().currentfolderkey)) {
            scope.setExitStatusText(QStringLiteral("Error Exporting Records"));
            return;
        }
        from.removeRows(rows);
        try {
            change.stageFile(ned::outboxpath(), [&net](const QString& staged) { saveTableFile(staged, net); });
        } catch (const std::exception& e) {
            change.rollback();
            scope.setExitStatusText(QStringLiteral("Error Exporting Records"));
            ned::tell(e, kExportErrorTitle);
            return;
        }
        if (!change.commit()) {
            scope.setExitStatusText(QStringLiteral("Error Exporting Records"));
            return;
        }
        scope.setExitStatusText(QStringLiteral("Done"));
    }
    if (!ned::placenetworkfile())
        return;
    ned::sendnetworkdata(path, n);
    QFile::remove(ned::outboxpath());
    windowstate().status.setText(QStringLiteral("Done"));
    dialogs().message(QString::number(n) + QStringLiteral(" Records Exported"), QStringLiteral("Network Data Exported"),
                      MsgButtons::OkOnly, MsgIcon::Information);
}

void finishnetworkexport()
{
    if (!QFileInfo::exists(ned::outboxpath()))
        return;
    if (!ned::placenetworkfile())
        return;
    int count = 0;
    try {
        Grid net;
        net.LoadGrid(networkdatapath());
        count = std::max(0, net.Rows() - 1);
    } catch (const std::exception&) {
        // The count only words the message; the file was just written whole.
    }
    QFile::remove(ned::outboxpath());
    dialogs().message(QStringLiteral("The last network export was stopped before its end: its ") + QString::number(count)
                          + QStringLiteral(" Records are in Network.dat in the Brindlemark folder and may not have "
                                           "been sent."),
                      QString::fromLatin1(kNotSentTitle), MsgButtons::OkOnly, MsgIcon::Exclamation);
}

void importnetworkdata()
{
    if (settings().networksetupdone == 0) {
        shownetworksetupform();
        return;
    }
    const QString path = dialogs().openFileName(QStringLiteral("Locate Brindlemark Network.dat File"),
                                                g().apppath + QStringLiteral("/Network.dat"),
                                                QStringLiteral("Network Dat File (*.dat)"));
    if (path.isEmpty())
        return;
    Grid net;
    QByteArray digest;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
        digest = ned::digestof(file.readAll());
        net.LoadGrid(path);
    } catch (const std::exception& e) {
        ned::tell(e, kImportErrorTitle);
        return;
    }
    if (ned::fromnewerversion(net)) {
        showFailureBox(13,
                       QFileInfo(path).fileName()
                           + QStringLiteral(" was written by a newer version of Brindlemark: its records have %1 "
                                            "columns where this version knows %2. Nothing was imported. Update "
                                            "Brindlemark on this computer to the version of the copy that sent the "
                                            "file, then import it again.")
                                 .arg(net.Cols())
                                 .arg(SaleRecordKeys().size()),
                       QString::fromLatin1(kImportErrorTitle));
        return;
    }
    if (net.Rows() < 1 || net.Cols() != SaleRecordKeys().size() || net.rowTexts(0) != SaleRecordKeys()) {
        showFailureBox(13,
                       QFileInfo(path).fileName()
                           + QStringLiteral(" is no Brindlemark network data file: its first row is not the 56 "
                                            "record keys. Nothing was imported."),
                       QString::fromLatin1(kImportErrorTitle));
        return;
    }
    const int n = net.Rows() - 1;
    if (n < 1)
        return;
    if (dialogs().message(QStringLiteral("Import ") + QString::number(n) + QStringLiteral(" Records?"),
                          QStringLiteral("Confirm Import Data"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    Grid ledger;
    try {
        ned::readledger(ledger);
    } catch (const std::exception& e) {
        ned::tell(e, kImportErrorTitle);
        return;
    }
    if (const int seen = ned::ledgerrow(ledger, digest); seen >= 0) {
        if (dialogs().message(QStringLiteral("This network data file was imported before (") + ledger.TextMatrix(seen, 1)
                                  + QStringLiteral("). Import its ") + QString::number(n)
                                  + QStringLiteral(" Records again?"),
                              QStringLiteral("Network Data Imported Before"), MsgButtons::YesNo, MsgIcon::Exclamation,
                              kNoByDefault)
            != MsgResult::Yes)
            return;
    }
    Globals& gl = g();
    if (gl.currentfolderkey != ned::kCurrent) {
        if (gridloadedwhole(fromgrid()) && !savefolder(gl.currentfolderkey))
            return;
        gl.currentfolderkey = ned::kCurrent;
        selectfoldernode();
        if (!loadfolder(gl.currentfolderkey))
            return;
    }
    if (!gridloadedwhole(fromgrid()))
        return;
    ned::BulkUpdating bulk;
    QSet<QString> keys;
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
        FolderChange change(QStringLiteral("importing network data"));
        if (!change.enlist(from, gl.currentfolderkey)) {
            scope.setExitStatusText(QStringLiteral("Error Importing Records"));
            return;
        }
        try {
            // One write of the key counter for the whole file, not one per record.
            RecordKeyBlock keyBlock(n);
            ned::EndedSales endedSales;
            // The records' cells are copied as the file's bytes; only the cells the import sets are
            // made anew (kept in `made` for as long as the rows point at them).
            std::vector<std::vector<QByteArrayView>> rows;
            rows.reserve(static_cast<size_t>(n));
            std::vector<std::array<QByteArray, 4>> made(static_cast<size_t>(n));
            std::vector<int> shownColumn;
            for (const QString& key : SaleRecordKeys())
                shownColumn.push_back(from.colIndexOf(key));
            const int itemCol = ned::column("Item #");
            const int arCol = ned::column("AR");
            const int unrCol = ned::column("UNR");
            const int keyCol = ned::column("Key");
            for (int r = 1; r <= n; ++r) {
                QStringList cells = ned::copynetworkrow(net, r);
                const QString userid = cells[ned::column("UserID")].trimmed();
                cells[arCol] = ned::storebuyertext(userid, cells[arCol], true);
                cells[unrCol] = ned::storebuyertext(userid, cells[unrCol], false);
                cells[keyCol] = QString::number(getnextkey());
                keys.insert(cells[keyCol]);
                if (std::lround(cells[ned::column("ES")].trimmed().toDouble()) > 0)
                    endedSales.add(cells);
                std::array<QByteArray, 4>& own = made[static_cast<size_t>(r - 1)];
                const int setCols[] = {itemCol, arCol, unrCol, keyCol};
                std::vector<QByteArrayView> row(static_cast<size_t>(from.Cols()));
                for (int c = 0; c < SaleRecordKeys().size(); ++c)
                    row[static_cast<size_t>(shownColumn[static_cast<size_t>(c)])] = net.cellView(r, c);
                for (size_t i = 0; i < own.size(); ++i) {
                    own[i] = cells[setCols[i]].toUtf8();
                    row[static_cast<size_t>(shownColumn[static_cast<size_t>(setCols[i])])] = own[i];
                }
                rows.push_back(std::move(row));
                windowstate().progress.setValue(r);
            }
            // In the shown folder's own column order, at the top: the last record of the file first.
            std::reverse(rows.begin(), rows.end());
            from.AddRowCells(rows, 1);
            // Those of one status stand together, in the folder they move to and in this one.
            if (ned::transfersnetworkstatus())
                from.Sort(1, n, from.colIndexOf(QStringLiteral("Status")), SortOrder::StringNoCaseAscending);
            change.stageFile(networkimportspath(), [&ledger](const QString& staged) { saveTableFile(staged, ledger); });
            // The ended list cleaned of old items here, so that it is written once, with the records.
            if (endedgrid().Rows() > 1) {
                cleanEndedList(endedgrid(), ebaydate());
                change.stageFile(ned::endedpath(), [](const QString& staged) { saveTableFile(staged, endedgrid()); });
            }
            if (endedSales.storeSalesAdded()) {
                trimstorewinners();
                change.stageFile(storewinnerspath(),
                                 [](const QString& staged) { saveTableFile(staged, newstorewinnersgrid()); });
            }
        } catch (const std::exception& e) {
            change.rollback();
            loadendedgrid();
            loadstorewin();
            windowstate().progress.setValue(0);
            scope.setExitStatusText(QStringLiteral("Error Importing Records"));
            ned::tell(e, kImportErrorTitle);
            return;
        }
        if (!change.commit()) {
            loadendedgrid();
            loadstorewin();
            windowstate().progress.setValue(0);
            scope.setExitStatusText(QStringLiteral("Error Importing Records"));
            return;
        }
        from.setSelectedRows([&keys] {
            std::vector<int> rows;
            for (int r = 1; r <= keys.size(); ++r)
                rows.push_back(r);
            return rows;
        }());
        ned::transfernetworkstatus(keys, n);
        windowstate().progress.setValue(0);
        scope.setExitStatusText(QStringLiteral("Done"));
    }
    dialogs().message(QString::number(keys.size()) + QStringLiteral(" Records Imported"),
                      QStringLiteral("Network Data Imported"), MsgButtons::OkOnly, MsgIcon::Information);
}

} // namespace bm
