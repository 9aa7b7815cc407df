#include "publish/listedjournal.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordkeys.h"
#include "core/recordmodel.h"
#include "core/storetransaction.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "platform/grid.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "publish/relistdata.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace bm {

namespace listedjournal_detail {

const QByteArray kMark = QByteArrayLiteral("BMLISTED");
const QByteArray kVersion = QByteArrayLiteral("1");
// A record cell's name in a line: this, then its column key.
const QString kCellPrefix = QStringLiteral("cell ");
constexpr int kChecksumLength = 16;

ListedJournal*& activeJournal()
{
    static ListedJournal* journal = nullptr;
    return journal;
}

QString stepName(EffectState state)
{
    return state == EffectState::Confirmed ? QStringLiteral("listed") : QStringLiteral("sending");
}

QString runName(ListedRun run)
{
    switch (run) {
    case ListedRun::Post:
        return QStringLiteral("post");
    case ListedRun::Relist:
        return QStringLiteral("relist");
    case ListedRun::Repost:
        return QStringLiteral("repost");
    }
    return QString();
}

QByteArray checksum(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(kChecksumLength);
}

// The text fields of an entry by their names in a line.
const std::pair<const char*, QString ListedEntry::*> kTextFields[] = {
    {"session", &ListedEntry::session},
    {"item number", &ListedEntry::itemnumber},
    {"title", &ListedEntry::title},
    {"folder file", &ListedEntry::folderfile},
    {"inventory item", &ListedEntry::inventoryitem},
    {"inventory type", &ListedEntry::inventorytype},
    {"record key", &ListedEntry::recordkey},
    {"old item", &ListedEntry::olditem},
    {"status", &ListedEntry::status},
    {"status date", &ListedEntry::statusdate},
    {"vendor id", &ListedEntry::vendorid},
    {"stock id", &ListedEntry::stockid},
    {"reserve", &ListedEntry::reserve},
};
const QString kInventoryRow = QStringLiteral("inventory row");

// The named values of an entry, in the order a line holds them; empty ones are left out.
std::vector<std::pair<QString, QString>> fieldsOf(const ListedEntry& e)
{
    std::vector<std::pair<QString, QString>> fields;
    for (const auto& [name, field] : kTextFields)
        fields.emplace_back(QLatin1String(name), e.*field);
    fields.emplace_back(kInventoryRow, e.inventoryrow >= 0 ? QString::number(e.inventoryrow) : QString());
    for (const auto& [key, text] : e.record)
        fields.emplace_back(kCellPrefix + key, text);
    std::erase_if(fields, [](const auto& field) { return field.second.isEmpty(); });
    return fields;
}

void setField(ListedEntry& e, const QString& name, const QString& text)
{
    if (name.startsWith(kCellPrefix)) {
        e.record.emplace_back(name.mid(kCellPrefix.size()), text);
    } else if (name == kInventoryRow) {
        bool ok = false;
        const int row = text.toInt(&ok);
        e.inventoryrow = ok ? row : -1;
    } else {
        for (const auto& [known, field] : kTextFields)
            if (name == QLatin1String(known))
                e.*field = text;
    }
}

// An entry from the cells of one whole line (its checksum already checked), or none for a line of
// another kind or version.
std::optional<ListedEntry> entryOf(const std::vector<QByteArray>& cells)
{
    if (cells.size() < 4 || cells[0] != kMark || cells[1] != kVersion || cells.size() % 2 != 0)
        return std::nullopt;
    ListedEntry e;
    const QString step = QString::fromUtf8(cells[2]);
    const QString run = QString::fromUtf8(cells[3]);
    if (step == stepName(EffectState::Sent))
        e.state = EffectState::Sent;
    else if (step == stepName(EffectState::Confirmed))
        e.state = EffectState::Confirmed;
    else
        return std::nullopt;
    if (run == runName(ListedRun::Post))
        e.run = ListedRun::Post;
    else if (run == runName(ListedRun::Relist))
        e.run = ListedRun::Relist;
    else if (run == runName(ListedRun::Repost))
        e.run = ListedRun::Repost;
    else
        return std::nullopt;
    for (size_t i = 4; i + 1 < cells.size(); i += 2)
        setField(e, QString::fromUtf8(cells[i]), QString::fromUtf8(cells[i + 1]));
    return e;
}

// A file of \Data named by a journal line ("Data/<file>"), or "" for any other: the replay writes
// nothing elsewhere.
QString dataFileOf(const QString& relative)
{
    const QString name = relative.startsWith(QLatin1String("Data/")) ? relative.mid(5) : QString();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")
        || name == QLatin1String("."))
        return QString();
    return g().apppath + QLatin1Char('/') + relative;
}

// The files the replay changes, each loaded once with its column keys from its key row.
class Tables
{
public:
    // The table of `path`; a file that is not there starts from `fresh` (or is none without it).
    // None too for a file that cannot be read, which `unreadable` then tells.
    Grid* table(const QString& path, void (*fresh)(Grid&) = nullptr)
    {
        if (path.isEmpty())
            return nullptr;
        auto found = m_tables.find(path);
        if (found == m_tables.end()) {
            auto grid = std::make_unique<Grid>();
            bool ok = true;
            try {
                if (QFileInfo::exists(path)) {
                    // A folder file as the store holds it: the changes a start's replay of the
                    // folders' journal holds in memory are in what is written back.
                    loadFolderFile(*grid, path);
                    grid->setColKeysFromRow0();
                } else if (fresh) {
                    fresh(*grid);
                } else {
                    grid.reset();
                }
            } catch (const TableFileError&) {
                grid.reset();
                ok = false;
            }
            m_unreadable = m_unreadable || !ok;
            found = m_tables.emplace(path, Table{std::move(grid), false}).first;
        }
        return found->second.grid.get();
    }
    void changed(const QString& path) { m_tables[path].changed = true; }
    bool unreadable() const { return m_unreadable; }
    void writeChanged(DataFileSet& files) const
    {
        for (const auto& [path, table] : m_tables)
            if (table.changed && table.grid)
                files.write(path, serializeTable(*table.grid));
    }
    bool anyChanged() const
    {
        for (const auto& entry : m_tables)
            if (entry.second.changed && entry.second.grid)
                return true;
        return false;
    }

private:
    struct Table {
        std::unique_ptr<Grid> grid;
        bool changed = false;
    };
    std::map<QString, Table> m_tables;
    bool m_unreadable = false;
};

// Sets a cell by column key unless it holds the text already; answers whether it changed.
bool setCell(Grid& grid, int row, QStringView key, const QString& text)
{
    const int col = grid.ColIndex(key);
    if (col < 0 || grid.TextMatrix(row, col) == text)
        return false;
    grid.setTextMatrix(row, col, text);
    return true;
}

// The inventory row of a post's item: its row when the run began while that row still names it,
// else the first row that does.
int inventoryRowOf(const Grid& inventory, const ListedEntry& e)
{
    const auto names = [&inventory, &e](int row) {
        return invcell(inventory, row, invcol::Item).trimmed().compare(e.inventoryitem.trimmed(), Qt::CaseInsensitive) == 0
               && invcell(inventory, row, invcol::Type) == e.inventorytype;
    };
    if (inventory.ColIndex(invcol::Item) < 0 || inventory.ColIndex(invcol::PostNumber) < 0)
        return -1;
    if (e.inventoryrow >= 1 && e.inventoryrow < inventory.Rows() && names(e.inventoryrow))
        return e.inventoryrow;
    for (int row = 1; row < inventory.Rows(); ++row)
        if (names(row))
            return row;
    return -1;
}

void setPostNumber(Tables& tables, const ListedEntry& e, const QString& postnumber)
{
    const QString path = inventorydatafile();
    Grid* inventory = tables.table(path);
    const int row = inventory ? inventoryRowOf(*inventory, e) : -1;
    if (row > 0 && setCell(*inventory, row, invcol::PostNumber, postnumber))
        tables.changed(path);
}

void replayPost(Tables& tables, const ListedEntry& e)
{
    setPostNumber(tables, e, QString());
    if (e.record.empty())
        return;
    const QString path = dataFileOf(e.folderfile);
    Grid* folder = tables.table(path, &writeDefaultKeyRow);
    if (!folder)
        return;
    QString key;
    for (const auto& [column, text] : e.record)
        if (column == QLatin1String("Key"))
            key = text;
    if (rowofrecordkey(*folder, key) > 0)
        return;
    const int row = folder->Rows();
    folder->setRows(row + 1);
    for (const auto& [column, text] : e.record)
        if (const int col = folder->ColIndex(column); col >= 0)
            folder->setTextMatrix(row, col, text);
    tables.changed(path);
}

void replayRelisted(Tables& tables, const ListedEntry& e, bool& relistdataChanged)
{
    const QString path = dataFileOf(e.folderfile);
    if (Grid* folder = tables.table(path)) {
        int row = rowofrecordkey(*folder, e.recordkey);
        const int item = folder->ColIndex(u"Item #");
        if (row > 0 && item >= 0 && folder->TextMatrix(row, item).trimmed() != e.olditem)
            row = -1;
        if (row > 0) {
            bool changed = setCell(*folder, row, u"Status", e.status);
            if (!e.statusdate.isEmpty())
                changed = setCell(*folder, row, u"Status Date", e.statusdate) || changed;
            if (changed)
                tables.changed(path);
        }
    }
    const int rows = relistgrid().Rows();
    appendrelistdata(e.itemnumber, e.run == ListedRun::Relist ? e.olditem : QString(), e.vendorid, e.stockid, e.reserve,
                     e.title);
    relistdataChanged = relistdataChanged || relistgrid().Rows() != rows;
}

} // namespace listedjournal_detail

namespace ljd = listedjournal_detail;

bool ListedEntry::sameitem(const ListedEntry& other) const
{
    const QString key = ListedCodec::key(*this);
    return !key.isEmpty() && key == ListedCodec::key(other);
}

QString ListedCodec::key(const ListedEntry& entry)
{
    const QChar apart(0x1f);
    if (entry.run == ListedRun::Post)
        return ljd::runName(entry.run) + apart + entry.inventorytype + apart + entry.inventoryitem.trimmed().toCaseFolded();
    return entry.olditem.isEmpty() ? QString() : ljd::runName(entry.run) + apart + entry.olditem;
}

QByteArray ListedCodec::line(const ListedEntry& entry)
{
    return listedjournalline(entry);
}

std::vector<ListedEntry> ListedCodec::parse(const QByteArray& bytes)
{
    return parselistedjournal(bytes);
}

QString listedjournalpath()
{
    return g().apppath + QStringLiteral("/Data/listed.journal");
}

QString listedfolderfile(const QString& folderKey)
{
    // Only the file's name is wanted: nothing is read, so nothing is checkpointed for it.
    const QString path = storedfolderfile(folderKey);
    const QString data = g().apppath + QStringLiteral("/Data/");
    return path.startsWith(data) ? path.mid(g().apppath.size() + 1) : QString();
}

ListedEntry listedrecord(const Grid& records, int row)
{
    ListedEntry e;
    e.folderfile = listedfolderfile(g().currentfolderkey);
    e.recordkey = records.text(row, u"Key");
    e.olditem = records.text(row, u"Item #").trimmed();
    e.title = records.text(row, u"Description");
    e.vendorid = records.text(row, u"Vendor ID");
    e.stockid = records.text(row, u"Stock ID");
    e.reserve = records.text(row, u"Reserve Amount");
    return e;
}

QByteArray listedjournalline(const ListedEntry& entry)
{
    std::vector<QByteArray> cells{ljd::kMark, ljd::kVersion, ljd::stepName(entry.state).toUtf8(), ljd::runName(entry.run).toUtf8()};
    for (const auto& [name, text] : ljd::fieldsOf(entry)) {
        cells.push_back(name.toUtf8());
        cells.push_back(text.toUtf8());
    }
    const RowBytes line = Grid::packRow(cells);
    QByteArray bytes(line.data(), line.size());
    bytes += '\t' + ljd::checksum(bytes) + '\n';
    return bytes;
}

std::vector<ListedEntry> parselistedjournal(const QByteArray& bytes)
{
    std::vector<ListedEntry> entries;
    std::vector<tableline::CellSpan> spans;
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; start = end + 1, end = bytes.indexOf('\n', start)) {
        const QByteArrayView line(bytes.constData() + start, end - start);
        const qsizetype tab = line.lastIndexOf('\t');
        if (tab < 0 || line.sliced(tab + 1) != ljd::checksum(line.first(tab)))
            continue;
        const RowBytes row = RowBytes::copyOf(line.first(tab));
        const int cols = static_cast<int>(row.view().count('\t')) + 1;
        tableline::cellsOf(row, cols, spans);
        std::vector<QByteArray> cells;
        cells.reserve(spans.size());
        for (const tableline::CellSpan& span : spans)
            cells.push_back(tableline::unescaped(span));
        if (std::optional<ListedEntry> entry = ljd::entryOf(cells))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

std::vector<ListedEntry> readlistedjournal()
{
    try {
        return EffectJournal<ListedCodec>(listedjournalpath()).entries();
    } catch (const TableFileError&) {
        return {};
    }
}

ListedJournal::ListedJournal(ListedRun run)
    : m_run(run)
    , m_earlier(readlistedjournal())
    , m_file(listedjournalpath())
    , m_outer(ljd::activeJournal())
{
    ljd::activeJournal() = this;
}

ListedJournal::~ListedJournal()
{
    ljd::activeJournal() = m_outer;
}

ListedJournal* ListedJournal::active()
{
    return ljd::activeJournal();
}

void ListedJournal::setitem(const ListedEntry& item)
{
    m_item = item;
    m_item.run = m_run;
}

QString ListedJournal::pendingsession() const
{
    for (const ListedEntry& e : EffectJournal<ListedCodec>::unsettledOf(m_earlier))
        if (e.sameitem(m_item))
            return e.session;
    return QString();
}

bool ListedJournal::sending(const QString& session)
{
    ListedEntry entry = m_item;
    entry.state = EffectState::Sent;
    entry.session = session;
    if (!write(entry, AppendFile::Sync::WithNext))
        return false;
    // The item's key worked out once, not once for each submission of the batch before it.
    const QString key = ListedCodec::key(entry);
    for (std::size_t i = 0; !key.isEmpty() && i < m_sent.size();) {
        if (m_sentKeys[i] == key) {
            m_sent.erase(m_sent.begin() + static_cast<std::ptrdiff_t>(i));
            m_sentKeys.erase(m_sentKeys.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    m_sent.push_back(entry);
    m_sentKeys.push_back(key);
    return true;
}

bool ListedJournal::listed(ListedEntry entry)
{
    entry.state = EffectState::Confirmed;
    entry.run = m_run;
    // The run keeps what eBay did in memory, and its closing save records it.
    answered();
    // A batch post's next item builds its form meanwhile; its submission waits for this line.
    return write(entry, m_run == ListedRun::Post ? AppendFile::Sync::Beside : AppendFile::Sync::Now);
}

void ListedJournal::settle()
{
    if (!m_failure.isEmpty())
        return;
    try {
        m_file.settle();
    } catch (const TableFileError& error) {
        m_failure = error.message();
    }
}

void ListedJournal::answered()
{
    m_settled.push_back(m_item);
}

bool ListedJournal::write(const ListedEntry& entry, AppendFile::Sync sync)
{
    if (!m_failure.isEmpty())
        return false;
    try {
        m_file.record(entry, sync);
        return true;
    } catch (const TableFileError& error) {
        m_failure = error.message();
        return false;
    }
}

void ListedJournal::closed()
{
    const auto settled = [this](const ListedEntry& e) {
        return std::any_of(m_settled.begin(), m_settled.end(), [&e](const ListedEntry& item) { return item.sameitem(e); });
    };
    std::vector<ListedEntry> keep;
    for (const ListedEntry& e : m_earlier) {
        if (e.state != EffectState::Sent || !settled(e))
            keep.push_back(e);
    }
    // A relist or re-post whose answer was lost may have put the item up: its next run sends the
    // same session again, which eBay answers with that item, never with a second one. (A post's item
    // waits pre-posted with its session in the inventory, which the batch's closing save holds.)
    if (m_run != ListedRun::Post) {
        for (const ListedEntry& e : m_sent) {
            const bool kept = std::any_of(keep.begin(), keep.end(), [&e](const ListedEntry& k) {
                return k.state == EffectState::Sent && k.sameitem(e) && k.session == e.session;
            });
            if (!settled(e) && !kept)
                keep.push_back(e);
        }
    }
    try {
        m_file.rewrite(keep);
        m_earlier = std::move(keep);
        m_sent.clear();
        m_sentKeys.clear();
        m_settled.clear();
    } catch (const TableFileError&) {
        // The lines stay: the next start finds what they name in the files already and adds nothing.
    }
}

QStringList listedjournaltitles()
{
    QStringList titles;
    for (const ListedEntry& e : readlistedjournal())
        if (e.state == EffectState::Confirmed && !e.title.isEmpty())
            titles.append(e.title);
    return titles;
}

void recoverlistedjournal()
{
    const QString path = listedjournalpath();
    if (!QFileInfo::exists(path))
        return;
    EffectJournal<ListedCodec> journal(path);
    const std::vector<ListedEntry> entries = readlistedjournal();
    ljd::Tables tables;
    initrelistgrid();
    bool relistdataChanged = false;
    for (const ListedEntry& e : entries) {
        if (e.state != EffectState::Confirmed)
            continue;
        if (e.run == ListedRun::Post)
            ljd::replayPost(tables, e);
        else
            ljd::replayRelisted(tables, e, relistdataChanged);
    }
    std::vector<ListedEntry> waiting;
    for (const ListedEntry& e : journal.unsettledOf(entries)) {
        if (e.run == ListedRun::Post)
            ljd::setPostNumber(tables, e, e.session);
        else
            waiting.push_back(e);
    }
    if (tables.anyChanged() || relistdataChanged) {
        DataFileSet files(QStringLiteral("recording the listed items"));
        tables.writeChanged(files);
        if (relistdataChanged)
            files.write(relistdatafile(), serializeTable(relistgrid()));
        files.commit();
    }
    // A file that could not be read keeps every line for the next start.
    if (!tables.unreadable())
        journal.rewrite(waiting);
}

} // namespace bm
