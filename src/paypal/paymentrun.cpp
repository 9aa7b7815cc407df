#include "paypal/paymentrun.h"

#include "buyers/buyerfiles.h"
#include "core/busyscope.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/itemrowindex.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventorystock.h"
#include "invoice/invoicenumbers.h"
#include "paypal/paymentdetails.h"
#include "paypal/paymentjournal.h"
#include "paypal/paymentplan.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/recordfile.h"
#include "platform/savefile.h"
#include "platform/sha256.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"

#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>
#include <stdexcept>

namespace bm {

namespace paymentrun_detail {

const QString kFirstKey = QStringLiteral("ST-Current & Recent");
const QString kPaidStatus = QStringLiteral("Paid via PayPal");
const QString kPaidKey = QStringLiteral("ST-Paid via PayPal");

std::function<void(const QString&)>& probe()
{
    static std::function<void(const QString&)> p;
    return p;
}

void tellProbe(const QString& step)
{
    if (probe())
        probe()(step);
}

// A file the disk would not write, as against one that could not be read.
bool refusedSave(const std::exception& e)
{
    const auto* file = dynamic_cast<const TableFileError*>(&e);
    return file && file->kind() == TableFileError::Kind::Unwritable;
}

// The folders a run searches, in order; the others only when their status is the seller's.
QStringList searchedStatuses(bool keepsamefolder)
{
    QStringList out{QStringLiteral("Current & Recent")};
    if (keepsamefolder)
        return out;
    for (const char* name : {"Congratulations Sent", "Address Requested", "Not Paid!"}) {
        if (folderexists(QLatin1String(name)))
            out.append(QLatin1String(name));
    }
    const QString custom = getcustomfolder();
    // The fixed folders and the target are never the seller's extra folder, nor one searched already.
    bool fresh = !custom.isEmpty() && folderexists(custom);
    for (const QString& other : {QStringLiteral("Current & Recent"), QStringLiteral("Completed"), kPaidStatus}) {
        if (custom.compare(other, Qt::CaseInsensitive) == 0)
            fresh = false;
    }
    for (const QString& searched : out) {
        if (fresh && samefolderfile(QStringLiteral("ST-") + searched, QStringLiteral("ST-") + custom))
            fresh = false;
    }
    if (fresh)
        out.append(custom);
    return out;
}

// Makes "Paid via PayPal" one of the seller's statuses, last of them.
void setinitfolders()
{
    if (folderexists(kPaidStatus))
        return;
    Grid& table = brindgrid();
    table.AddItem({QString(), kPaidStatus, QString(), QStringLiteral("paid")});
    reloadfoldersetup();
    doevents();
}

bool inventoryReady()
{
    return inventoryrecords(inventorygrid()) > 0 && inventoryg().notloadedwhole.isEmpty();
}

void showFolder(const QString& key)
{
    g().currentfolderkey = key;
    windowstate().tree.select(key);
}

// The paid records of "Current & Recent" first, ordered by buyer, and selected.
void orderitems(Grid& grid)
{
    const int status = grid.colIndexOf(col::Status);
    if (status < 0)
        return;
    int paid = 0;
    for (int r = 1; r < grid.Rows(); ++r) {
        if (grid.TextMatrix(r, status) == kPaidStatus)
            grid.moveRow(r, ++paid);
    }
    const int user = grid.colIndexOf(col::UserID);
    if (paid > 1 && user >= 0)
        grid.Sort(1, paid, user, SortOrder::StringAscending);
    std::vector<int> rows(static_cast<size_t>(paid));
    for (int i = 0; i < paid; ++i)
        rows[static_cast<size_t>(i)] = i + 1;
    grid.setSelectedRows(rows);
}

bool holdsCells(const Grid& grid, int row, const QHash<QString, QString>& cells)
{
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        if (grid.text(row, it.key()) != it.value())
            return false;
    }
    return true;
}

// A change's cells written into a record's row, its line made once for all of them (a cell
// written alone makes the row's line anew). A key the folder has no column for throws, as
// Grid::setText does.
void writeCells(Grid& grid, int row, const QHash<QString, QString>& cells)
{
    std::vector<std::pair<int, QByteArray>> put;
    put.reserve(static_cast<size_t>(cells.size()));
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        put.emplace_back(grid.colIndexOf(it.key()), it.value().toUtf8());
    std::sort(put.begin(), put.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> cols;
    std::vector<QByteArrayView> texts;
    for (const auto& [col, text] : put) {
        cols.push_back(col);
        texts.emplace_back(text);
    }
    std::vector<tableline::CellSpan> spans;
    if (!put.empty() && tableline::findCells(grid.packedRow(row), grid.Cols(), cols, spans)) {
        grid.setPackedRow(row, tableline::withCells(grid.packedRow(row), spans, texts));
        return;
    }
    for (const auto& [col, text] : put)
        grid.setTextMatrix(row, col, QString::fromUtf8(text));
}

// Whether `target` holds this new record already (a run stopped after its folder was written): a
// row with its key and the sale's item, buyer and invoice number. The key alone proves nothing:
// keys are unique only in the folder they were issued for, and a record another payment moved here
// may have the same one.
bool holdsNewRecord(const Grid& target, const NewRecord& n)
{
    const QString key = n.cells.value(col::Key.toString());
    const int keycol = target.colIndexOf(col::Key);
    if (key.isEmpty() || keycol < 0)
        return false;
    QHash<QString, QString> identity;
    for (QStringView cell : {col::ItemNumber, col::UserID, col::InvoiceNumber})
        identity.insert(cell.toString(), n.cells.value(cell.toString()));
    for (int r = target.FindRow(key, 1, keycol, true, true); r >= 1 && r < target.Rows();
         r = target.FindRow(key, r + 1, keycol, true, true)) {
        if (holdsCells(target, r, identity))
            return true;
    }
    return false;
}

// The record keys in use where a new record may go. A new key is always the key counter's number
// written plainly, so a key written any other way can never be met and is not kept. The keys are
// gathered as they come and ordered only when a new key is first wanted, which most runs never do.
class KeysInUse
{
public:
    void add(QByteArrayView key)
    {
        // Plain digits without a leading zero, short enough for 64 bits, a minus before all but a
        // zero: what QString::number writes.
        const bool minus = key.startsWith('-');
        const QByteArrayView digits = minus ? key.sliced(1) : key;
        if (digits.isEmpty() || digits.size() > 18 || (digits.front() == '0' && (digits.size() > 1 || minus)))
            return;
        qlonglong n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return;
            n = n * 10 + (c - '0');
        }
        m_keys.push_back(minus ? -n : n);
        m_ordered = false;
    }
    void addColumn(const Grid& grid, int keycol)
    {
        for (int r = 1; keycol >= 0 && r < grid.Rows(); ++r)
            add(grid.cellView(r, keycol));
    }
    // The keys of a folder's rows held for the run (key row first, `cols` cells a row), read only
    // when a new key is first wanted: the rows must stay as they are until then or forgetHeld().
    void addColumnLater(const TableData* rows, int keycol)
    {
        if (rows && keycol >= 0)
            m_later.push_back({rows, keycol});
    }
    // The held rows no longer read: they may change from here on.
    void forgetHeld() { m_later.clear(); }
    // A key issued from `next` that no record holds, kept as in use from then on; throws when every
    // key in use has been passed over once.
    QString take(const std::function<std::int32_t()>& next)
    {
        for (const Later& later : std::exchange(m_later, {})) {
            for (std::size_t r = 1; r < later.rows->packedRows.size(); ++r)
                add(tableline::cellOf(later.rows->packedRows[r], later.rows->cols, later.keycol).written());
        }
        if (!m_ordered) {
            std::sort(m_keys.begin(), m_keys.end());
            m_keys.erase(std::unique(m_keys.begin(), m_keys.end()), m_keys.end());
            m_ordered = true;
        }
        for (std::size_t tries = 0; tries <= m_keys.size() + m_issued.size(); ++tries) {
            const std::int32_t key = next();
            if (!std::binary_search(m_keys.begin(), m_keys.end(), key) && m_issued.insert(key).second)
                return QString::number(key);
        }
        throw std::runtime_error("No record key free in the folders could be issued.");
    }

private:
    struct Later {
        const TableData* rows;
        int keycol;
    };
    std::vector<qlonglong> m_keys;
    std::vector<Later> m_later;
    bool m_ordered = true;
    std::unordered_set<qlonglong> m_issued; // keys this run gave out
};

// Adds the keys of the records of a folder's file (none when it has no file yet); throws when it
// cannot be read.
void addKeysOfFolder(KeysInUse& keys, const QString& folderKey)
{
    const QString path = folderfilepath(folderKey);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    Grid grid;
    loadFolderFile(grid, path);
    grid.setColKeysFromRow0();
    keys.addColumn(grid, grid.colIndexOf(col::Key));
}

// The upper-cased UTF-8 of a cell as the run compares invoice and item numbers (QString::toUpper),
// without making a QString of every cell it looks at.
const QByteArray& upperCell(QByteArrayView cell, QByteArray& into)
{
    const bool ascii = std::all_of(cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        into = QString::fromUtf8(cell).toUpper().toUtf8();
        return into;
    }
    into.resize(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        into[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return into;
}

// The folders a finish of the journal has written, noted beside the journal with the digest of the
// journal they belong to: a finish stopped before its end writes them no second time (their records
// may have been moved on or changed since), and a note left of another journal counts for nothing.
QString finishedpath()
{
    return paymentjournalpath() + QStringLiteral(".finished");
}

QByteArray journaldigest()
{
    QFile file(paymentjournalpath());
    return file.open(QIODevice::ReadOnly) ? sha256hex(file.readAll()) : QByteArray();
}

QStringList finishedfolders(const QByteArray& digest)
{
    QFile file(finishedpath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.front() != digest)
        return {};
    QStringList out;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].isEmpty())
            out.append(QString::fromUtf8(lines[i]));
    }
    return out;
}

// Throws TableFileError when the note cannot be written. The note grows by one synced line a folder;
// it is written whole when it starts, or when a stop left its last line cut short.
void notefinished(const QByteArray& digest, const QStringList& folders)
{
    QFile current(finishedpath());
    if (folders.size() > 1 && current.open(QIODevice::ReadOnly) && current.readAll().endsWith('\n')) {
        const QByteArray line = folders.last().toUtf8() + '\n';
        AppendFile file(finishedpath());
        file.append(line.constData(), line.size());
        return;
    }
    QByteArray bytes = digest + '\n';
    for (const QString& folder : folders)
        bytes += folder.toUtf8() + '\n';
    SaveFile file(finishedpath());
    file.write(bytes.constData(), bytes.size());
    file.commit();
}

struct Address {
    QString buyer;
    QString address;
};

// The paid buyers' addresses, after their records: a disk that takes none of them is told once for
// the run, not once per buyer. `writeRefused` is set when the disk refused an address file's write;
// a file that could not be read refused nothing.
std::optional<Failure> storeaddresses(const std::vector<Address>& addresses, bool& writeRefused)
{
    int unstored = 0;
    QString why;
    const auto unstoredBecause = [&](const std::exception& e) {
        if (unstored++ == 0)
            why = QString::fromUtf8(e.what());
    };
    for (const Address& a : addresses) {
        if (a.buyer.trimmed().isEmpty() || a.address.trimmed().isEmpty())
            continue;
        try {
            storeaddress(a.buyer, a.address);
        } catch (const RecordFileError& e) {
            writeRefused = writeRefused || e.writeRefused();
            unstoredBecause(e);
        } catch (const std::exception& e) {
            unstoredBecause(e);
        }
    }
    if (unstored == 0)
        return std::nullopt;
    return Failure::inFailureBox(
        75, QStringLiteral("The addresses of %1 paid buyers could not be stored: %2").arg(unstored).arg(why),
        QStringLiteral("Error WriteAddress"));
}

// A store step's answer kept: what it handed back is the finish's failure when the step failed, and
// a notice the finish goes on after when it went through (a damaged file kept aside at a load).
bool held(bool done, std::optional<Failure>& told, JournalFinish& finish)
{
    if (told) {
        if (done)
            finish.said.push_back(std::move(*told));
        else
            finish.failure = std::move(*told);
        told.reset();
    }
    return done;
}

// The searched folders as the run's search read them, by folder key.
using HeldFolders = QHash<QString, HeldFolder>;

// One folder of the journal's changes, written with "Paid via PayPal" in one store change. `searched`
// holds the folder as the run's search read it (or nothing): shown from those rows while neither its
// file nor its journal parts were written since, it is not read again.
bool finishFolder(const QString& folder, const std::vector<AppliedPayment>& entries, bool addsHere,
                  const QString& paidKey, bool& paidLoaded, HeldFolder searched, JournalFinish& finish)
{
    Grid& from = fromgrid();
    Grid& to = togrid();
    bool movesOut = false;
    bool anything = false;
    bool stock = false;
    for (const AppliedPayment& e : entries) {
        for (const RecordChange& c : e.changes) {
            if (c.from == folder) {
                anything = true;
                movesOut = movesOut || c.to != folder;
            }
        }
        if (addsHere) {
            for (const NewRecord& n : e.added) {
                anything = true;
                movesOut = movesOut || n.to != folder;
                stock = stock || n.takesstock;
            }
        }
    }
    if (!anything)
        return true;
    showFolder(folder);
    std::optional<Failure> told;
    const bool loaded =
        searched.rows ? loadfolderwithoutyielding(folder, std::move(searched), told) : loadfolder(folder, told);
    if (!held(loaded, told, finish))
        return false;
    if (movesOut && !paidLoaded) {
        if (!held(loadtogrid(paidKey, told), told, finish))
            return false;
        // A folder with no file yet (the first run) is written empty first, on its own: the change
        // journal extends files only, and without one the first folder's change would rewrite that
        // folder whole, however few of its records the payments touch.
        const QString paidFile = storedfolderfile(paidKey);
        if (!paidFile.isEmpty() && !QFileInfo::exists(paidFile) && !held(savetogrid(paidKey, told), told, finish))
            return false;
        paidLoaded = true;
    }
    // The rows of the changes' items, found through the shown folder's item index (kept since its
    // load) before the change holds the grid's signals back: the folder may hold many more rows.
    QMultiHash<QString, int> byKey;
    const int keycol = from.colIndexOf(col::Key);
    const int itemcol = from.colIndexOf(col::ItemNumber);
    for (const AppliedPayment& e : entries) {
        for (const RecordChange& c : e.changes) {
            if (c.from != folder)
                continue;
            for (int r : itemrowindex().rowsOf(from, c.item)) {
                if (from.TextMatrix(r, keycol) == c.key)
                    byKey.insert(c.key, r);
            }
        }
    }
    FolderChange change(QStringLiteral("applying PayPal payments"), told);
    // The folder that receives the paid records goes first: a record is never only in the journal.
    if (movesOut && !held(change.enlist(to, paidKey), told, finish))
        return false;
    if (!held(change.enlist(from, folder), told, finish))
        return false;
    stock = stock && inventoryReady();
    if (stock)
        change.enlistFile(inventorygrid(), inventorydatafile());

    std::vector<int> leaving;
    std::vector<Address> addresses;
    for (const AppliedPayment& e : entries) {
        for (const RecordChange& c : e.changes) {
            if (c.from != folder || (c.key.isEmpty() && c.was.isEmpty()))
                continue;
            // A record the change moved already is no longer here: it is not written twice.
            int row = -1;
            for (int r : byKey.values(c.key)) {
                if (itemcol >= 0 && from.TextMatrix(r, itemcol).trimmed() == c.item.trimmed()
                    && std::find(leaving.begin(), leaving.end(), r) == leaving.end()
                    && (!c.key.isEmpty() || holdsCells(from, r, c.was)))
                    row = row < 0 ? r : std::min(row, r);
            }
            if (row < 0)
                continue;
            writeCells(from, row, c.cells);
            if (c.to != folder)
                leaving.push_back(row);
            if (!c.address.isEmpty())
                addresses.push_back({c.buyer, c.address});
        }
        if (!addsHere)
            continue;
        for (const NewRecord& n : e.added) {
            Grid& target = n.to == folder ? from : to;
            if (holdsNewRecord(target, n))
                continue;
            target.setRows(target.Rows() + 1);
            const int row = target.Rows() - 1;
            for (auto it = n.cells.cbegin(); it != n.cells.cend(); ++it)
                target.setText(row, it.key(), it.value());
            if (n.takesstock && stock) {
                // The units leave the stock with the sale's record, in the same change; the "U" mark
                // tells the refresh's stock update that this sale's stock is taken.
                const std::uint64_t version = inventorygrid().contentVersion();
                const QString qty = n.cells.value(col::Qty.toString());
                const Cents cost = sellinventoryitem(inventorygrid(), qty, n.cells.value(col::Description.toString()),
                                                     n.cells.value(col::ItemNumber.toString()));
                if (inventorygrid().contentVersion() != version)
                    target.setText(row, col::Flags, target.text(row, col::Flags) + QLatin1Char('U'));
                if (cost > Cents(0)) {
                    if (const std::optional<Cents> total = cost.times(cellWholeNumber(qty).value_or(0)))
                        target.setText(row, col::ItemCost, total->text());
                    recalcRecordRow(target, row);
                }
            }
            if (!n.address.isEmpty())
                addresses.push_back({n.buyer, n.address});
        }
    }
    if (!leaving.empty()) {
        std::sort(leaving.begin(), leaving.end());
        const RecordRowCopy copy(from, to);
        for (int r : leaving) {
            to.setRows(to.Rows() + 1);
            copy.copy(to.Rows() - 1, r);
        }
        from.removeRows(leaving);
    }
    if (!held(change.commit(), told, finish)) {
        // A commit told of is a folder file the disk refused; one refused without a word is another
        // change of the records under way.
        finish.saveRefused = finish.saveRefused || finish.failure.has_value();
        return false;
    }
    if (std::optional<Failure> unstored = storeaddresses(addresses, finish.saveRefused))
        finish.said.push_back(std::move(*unstored));
    tellProbe(QStringLiteral("written ") + folder);
    return true;
}

} // namespace paymentrun_detail

namespace prd = paymentrun_detail;

void setPaymentRunProbe(std::function<void(const QString& step)> probe)
{
    prd::probe() = std::move(probe);
}

bool folderexists(const QString& name)
{
    const Grid& table = brindgrid();
    for (int r = 0; r < table.Rows(); ++r) {
        if (table.Cols() > 1 && table.TextMatrix(r, 1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString getcustomfolder()
{
    QFile file(g().apppath + QStringLiteral("/Config/customppp.cfg"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray line = file.readLine(4096);
    return QString::fromUtf8(line).trimmed();
}

namespace paymentrun_detail {

// finishpaymentjournal, the folders shown from `searched` where it holds them. `recorded`, when
// given, is every payment the journal holds, as the run wrote them to it: the journal is then not
// read back and parsed; `recordedDigest`, when not empty, is the journal's digest as its appends
// proved it, and the file is not read for it either.
JournalFinish finishJournal(HeldFolders* searched, const std::vector<AppliedPayment>* recorded,
                            const QByteArray& recordedDigest = QByteArray())
{
    JournalFinish finish;
    const auto failed = [&finish](const TableFileError& e) {
        finish.failure = Failure::inErrorBox(75, e.message(), QStringLiteral("Error Saving Data"));
        finish.saveRefused = finish.saveRefused || prd::refusedSave(e);
        return finish;
    };
    // A journal that cannot be read is not one that holds nothing: it stays for a later run.
    std::vector<AppliedPayment> read;
    try {
        if (!recorded)
            read = readpaymentjournal();
    } catch (const TableFileError& e) {
        return failed(e);
    }
    const std::vector<AppliedPayment>& entries = recorded ? *recorded : read;
    if (entries.empty()) {
        removepaymentjournal();
        QFile::remove(prd::finishedpath());
        finish.finished = true;
        return finish;
    }
    // Every payment recorded is on the disk before the first record changes.
    try {
        syncpaymentjournal();
    } catch (const TableFileError& e) {
        return failed(e);
    }
    QStringList folders;
    QString paidKey = prd::kPaidKey;
    bool adds = false;
    for (const AppliedPayment& e : entries) {
        for (const RecordChange& c : e.changes) {
            if (!folders.contains(c.from))
                folders.append(c.from);
            if (c.to != c.from)
                paidKey = c.to;
        }
        adds = adds || !e.added.empty();
    }
    // New records (shopping-cart sales) are added with the first folder's change.
    if (adds && !folders.contains(prd::kFirstKey))
        folders.prepend(prd::kFirstKey);
    for (const AppliedPayment& e : entries) {
        for (const NewRecord& n : e.added) {
            if (n.to != prd::kFirstKey)
                paidKey = n.to;
        }
    }
    bool paidLoaded = false;
    const QByteArray digest = recorded && !recordedDigest.isEmpty() ? recordedDigest : prd::journaldigest();
    QStringList finished = prd::finishedfolders(digest);
    // Each folder's records go to the paid folder in a change of its own: that folder, small at a
    // first run, is checkpointed once after the last of them rather than every other folder (the
    // grid that receives them holds it throughout, so that its checkpoint is a save of that grid).
    const CheckpointsAtEnd checkpoints(storedfolderfile(paidKey));
    for (const QString& folder : folders) {
        if (finished.contains(folder))
            continue;
        if (!prd::finishFolder(folder, entries, adds && folder == prd::kFirstKey, paidKey, paidLoaded,
                               searched ? searched->take(folder) : HeldFolder(), finish))
            return finish;
        finished.append(folder);
        try {
            prd::notefinished(digest, finished);
        } catch (const TableFileError& e) {
            return failed(e);
        }
    }
    QStringList refs;
    for (const AppliedPayment& e : entries)
        refs.append(e.ref);
    try {
        addappliedpayments(refs);
    } catch (const TableFileError& e) {
        return failed(e);
    }
    removepaymentjournal();
    QFile::remove(prd::finishedpath());
    finish.finished = true;
    return finish;
}

} // namespace paymentrun_detail

JournalFinish finishpaymentjournal()
{
    return prd::finishJournal(nullptr, nullptr);
}

namespace paymentrun_detail {

// How each step of the run answers: nothing when it went through, else the one box the run stops
// with.
using StepFailure = std::optional<Failure>;

// The run stopped by a failure: the one a step below handed back, with what it means for the run
// after its text, or the run's own box when nothing below said anything. Never a second box.
Failure stopping(const std::optional<Failure>& below, const QString& sentence)
{
    if (below)
        return below->followedBy(sentence);
    return Failure::inMessageBox(sentence, QStringLiteral("Processing Incomplete"));
}

// What carrying the journal met on the way is kept for the seller; its failure, when it stopped,
// answered with `sentence`. The folders `searched` holds are shown from their rows; `recorded` is
// what the journal holds when the caller knows it.
StepFailure finishing(ProcessOutcome& outcome, const QString& sentence, HeldFolders* searched = nullptr,
                      const std::vector<AppliedPayment>* recorded = nullptr, const QByteArray& recordedDigest = QByteArray())
{
    JournalFinish finish = finishJournal(searched, recorded, recordedDigest);
    outcome.told.insert(outcome.told.end(), finish.said.begin(), finish.said.end());
    outcome.saveRefused = outcome.saveRefused || finish.saveRefused;
    if (finish.finished)
        return std::nullopt;
    return stopping(finish.failure, sentence);
}

QString unreadable(const QString& folder)
{
    return QStringLiteral("The folder \"%1\" could not be read, so no payment was processed.").arg(folder);
}

// What the first step finds: every record a payment names, the record keys in use where a new
// record may go, and each searched folder as it was read, which the finish writes from instead of
// reading its file a second time.
struct FoundRecords {
    std::vector<CandidateRecord> candidates;
    KeysInUse keysInUse;
    HeldFolders searched;
};

// The payments the second step wrote to the journal, which it found empty: while every line was
// written whole (`whole`), they are what the journal holds, line for line, and `digest` (when not
// empty) is the journal's own.
struct RecordedPayments {
    std::vector<AppliedPayment> payments;
    bool whole = true;
    QByteArray digest;
};

// Step one: the shown folder saved, what an earlier run recorded carried into the folders first, and
// then the searched folders read for every record a payment names.
StepFailure readsearchedfolders(Grid& details, bool keepsamefolder, FoundRecords& found, ProcessOutcome& outcome)
{
    // The shown folder is read again by the run: what the seller changed in it is kept first.
    std::optional<Failure> told;
    if (gridloadedwhole(fromgrid()) && !saveFolderIfChanged(g().currentfolderkey, told)) {
        outcome.saveRefused = told.has_value();
        return stopping(told, QStringLiteral("The shown folder could not be saved, so no payment was processed."));
    }
    // Payments an earlier run recorded and did not finish reach their records before any other.
    if (StepFailure failed = finishing(outcome, QStringLiteral("The payments recorded by an earlier run could not be "
                                                               "applied; they are applied by the next run.")))
        return failed;
    details.Sort(details.colIndexOf(detailcol::REF), SortOrder::StringAscending);
    if (!keepsamefolder) {
        try {
            setinitfolders();
        } catch (const TableFileError& e) {
            outcome.saveRefused = refusedSave(e);
            return stopping(std::nullopt,
                            QStringLiteral("The status \"Paid via PayPal\" could not be added: ") + e.message());
        }
    }
    QSet<QByteArray> invoices;
    QSet<QByteArray> items;
    for (int r = 1; r < details.Rows(); ++r) {
        invoices.insert(details.text(r, detailcol::InvoiceNumber).toUpper().toUtf8());
        items.insert(details.text(r, detailcol::ItemNumber).toUpper().toUtf8());
    }
    invoices.remove(QByteArray());
    items.remove(QByteArray());
    // A new record's key is issued free in the shown folder only: it must also be free in the folder
    // the record goes to, which holds records paid earlier and receives those this run moves.
    try {
        addKeysOfFolder(found.keysInUse, kPaidKey);
    } catch (const std::exception&) {
        return stopping(std::nullopt, unreadable(kPaidStatus));
    }
    QByteArray upper;
    for (const QString& name : searchedStatuses(keepsamefolder)) {
        const QString key = QStringLiteral("ST-") + name;
        // The shown folder, its file as saved above, is not read again.
        const bool shown = holdsfolder(fromgrid(), key);
        showFolder(key);
        if (!shown && !loadfolder(key, told))
            return stopping(told, unreadable(name));
        if (told) {
            // A damaged file kept aside: the folder starts empty and the run goes on.
            outcome.told.push_back(std::move(*told));
            told.reset();
        }
        const Grid& records = fromgrid();
        const int inv = records.colIndexOf(col::InvoiceNumber);
        const int item = records.colIndexOf(col::ItemNumber);
        QStringList colKeys;
        for (int col = 0; col < records.Cols(); ++col)
            colKeys.append(records.ColKey(col));
        const auto columns = std::make_shared<const CandidateColumns>(std::move(colKeys));
        for (int r = 1; r < records.Rows(); ++r) {
            if (!(inv >= 0 && invoices.contains(upperCell(records.cellView(r, inv), upper)))
                && !(item >= 0 && items.contains(upperCell(records.cellView(r, item), upper))))
                continue;
            // The row's bytes are shared with the grid (and the folder held below), not copied.
            found.candidates.push_back({key, columns, records.packedRow(r)});
        }
        // Its rows share their bytes with the grid: holding them copies nothing. Their keys are
        // read from them only when a new record needs a key (a shopping cart), which most runs never do.
        HeldFolder held = holdshownfolder();
        if (const TableData* rows = heldFolderRows(held))
            found.keysInUse.addColumnLater(rows, records.colIndexOf(col::Key));
        else
            found.keysInUse.addColumn(records, records.colIndexOf(col::Key));
        found.searched.insert(key, std::move(held));
    }
    return std::nullopt;
}

// The deciding cut short: the run ends stopped, with why, once what was recorded is in the folders.
StepFailure cutshort(const QString& box)
{
    return Failure::inErrorBox(75, box, QStringLiteral("Error Processing Payments"))
        .followedBy(QStringLiteral("Processing stopped before every payment was looked at; the payments applied are "
                                   "in their folders."));
}

// Step two: each payment decided against all the records found and, when applied, recorded in the
// journal before the next is looked at. A failure here stops the deciding only: what was recorded
// is still carried into the folders.
StepFailure recordpayments(Grid& details, Grid& combines, Grid& unprocessed, FoundRecords& found,
                           const StartingNumberAsker& ask, RecordedPayments& recorded, ProcessOutcome& outcome)
{
    const Settings& s = settings();
    PaymentOptions options;
    options.markuncleared = s.pppmarkuncleared == 1;
    options.applyfees = s.pppapplyfees == 1;
    options.applydiscount = s.pppapplydiscount == 1;
    options.keepsamefolder = s.keepsamefolder;
    KeysInUse& keysInUse = found.keysInUse;
    // A counter that gives no number lists each payment that needed one; the seller hears why once.
    std::optional<Failure> numberTold;
    const auto nextinvoice = [&ask, &outcome, &numberTold] {
        IssuedInvoiceNumber issued = getnextinvoicenumber(ask);
        if (issued.told && issued.told != numberTold) {
            numberTold = issued.told;
            outcome.saveRefused = outcome.saveRefused || issued.saveRefused;
            outcome.told.push_back(issued.told->followedBy(
                QStringLiteral("The payments that needed a number were listed as \"No Invoice Number\".")));
        }
        return issued.number;
    };
    PaymentPlanner planner(details, found.candidates, options, nextinvoice,
                           [&keysInUse] { return keysInUse.take([] { return getnextkey(); }); });
    QSet<QString> known = loadappliedpayments();
    UnprocessedList listed(unprocessed);
    std::vector<int> cartrows;
    StepFailure failure;
    PaymentJournalAppender journal;
    for (int r = 1; r < details.Rows();) {
        const QString ref = details.text(r, detailcol::REF);
        std::vector<int> rows{r};
        while (r + static_cast<int>(rows.size()) < details.Rows()
               && details.text(r + static_cast<int>(rows.size()), detailcol::REF).compare(ref, Qt::CaseInsensitive) == 0)
            rows.push_back(r + static_cast<int>(rows.size()));
        r += static_cast<int>(rows.size());
        const int head = rows.front();
        const Cents money = Cents::ofCell(details.text(head, detailcol::Amount));
        const QString date = details.text(head, detailcol::Date);
        // A payment without a reference could not be remembered as applied.
        if (ref.trimmed().isEmpty())
            continue;
        if (known.contains(referencekey(ref))) {
            listed.add(kAlreadyProcessed, ref, money, date);
            continue;
        }
        PaymentDecision d;
        try {
            d = planner.decide(rows);
        } catch (const std::exception& e) {
            // No record key could be issued: nothing more can be recorded safely.
            failure = cutshort(QString::fromUtf8(e.what()));
            outcome.saveRefused = outcome.saveRefused || refusedSave(e);
            break;
        }
        if (d.kind == PaymentDecision::Kind::Listed) {
            listed.add(d.liststatus, ref, d.listamount, date);
            continue;
        }
        if (d.kind != PaymentDecision::Kind::Applied)
            continue;
        try {
            journal.append(d.applied);
        } catch (const TableFileError& e) {
            // Some of the line may be there: the finish reads what the journal holds.
            recorded.whole = false;
            failure = cutshort(e.message());
            outcome.saveRefused = outcome.saveRefused || refusedSave(e);
            break;
        }
        recorded.payments.push_back(std::move(d.applied));
        tellProbe(QStringLiteral("recorded ") + ref);
        ++outcome.applied;
        known.insert(referencekey(ref));
        for (int c : d.taken)
            found.candidates[static_cast<size_t>(c)].taken = true;
        if (d.combined)
            combines.AddItem({ref});
        if (d.cart)
            cartrows.insert(cartrows.end(), rows.begin(), rows.end());
        if (!d.liststatus.isEmpty())
            listed.add(d.liststatus, ref, d.listamount, date);
    }
    if (recorded.whole)
        recorded.digest = journal.digest();
    // The finish takes the held folders' rows from here on.
    keysInUse.forgetHeld();
    // A recorded shopping cart is met once: its rows leave the table.
    details.removeRows(cartrows);
    return failure;
}

// Step three: the journal carried into the folders, and the paid records shown.
StepFailure applyjournal(bool keepsamefolder, HeldFolders& searched, const RecordedPayments& recorded,
                         ProcessOutcome& outcome)
{
    if (StepFailure failed = finishing(outcome,
                                       QStringLiteral("The payments could not all be written to the folders; "
                                                      "they are applied by the next run."),
                                       &searched, recorded.whole ? &recorded.payments : nullptr, recorded.digest))
        return failed;
    searched.clear();
    // The payments are in their folders: a folder that cannot be shown now is told, and the run is done.
    std::optional<Failure> told;
    if (keepsamefolder) {
        showFolder(kFirstKey);
        loadfolder(kFirstKey, told);
        orderitems(fromgrid());
    } else {
        showFolder(kPaidKey);
        loadfolder(kPaidKey, told);
        Grid& paid = fromgrid();
        const int user = paid.colIndexOf(col::UserID);
        if (user >= 0 && paid.Rows() > 2)
            paid.Sort(user, SortOrder::StringAscending);
        std::vector<int> all;
        for (int r = 1; r < paid.Rows(); ++r)
            all.push_back(r);
        paid.setSelectedRows(all);
    }
    if (told)
        outcome.told.push_back(std::move(*told));
    doevents();
    return std::nullopt;
}

} // namespace paymentrun_detail

ProcessOutcome processpayments(Grid& details, Grid& combines, Grid& unprocessed,
                               const std::function<void(const QString&)>& status, const StartingNumberAsker& ask)
{
    ProcessOutcome outcome;
    if (details.Rows() < 2)
        return outcome;
    BusyScope busy;
    const bool keepsamefolder = settings().keepsamefolder;
    const auto stop = [&outcome](const Failure& why) {
        outcome.ending = ProcessOutcome::Ending::Stopped;
        outcome.told.push_back(why);
        return outcome;
    };
    status(QStringLiteral("Processing Payments..."));
    doevents();
    prd::FoundRecords found;
    if (const prd::StepFailure failed = prd::readsearchedfolders(details, keepsamefolder, found, outcome))
        return stop(*failed);
    prd::RecordedPayments recorded;
    const prd::StepFailure cut = prd::recordpayments(details, combines, unprocessed, found, ask, recorded, outcome);
    // Deciding cut short and carrying into the folders failing are two failures: each is told.
    if (cut)
        outcome.told.push_back(*cut);
    status(QStringLiteral("Applying Payments..."));
    doevents();
    if (const prd::StepFailure failed = prd::applyjournal(keepsamefolder, found.searched, recorded, outcome))
        return stop(*failed);
    if (cut) {
        outcome.ending = ProcessOutcome::Ending::Stopped;
        return outcome;
    }
    outcome.ending = ProcessOutcome::Ending::Done;
    status(QStringLiteral("Done!"));
    return outcome;
}

} // namespace bm
