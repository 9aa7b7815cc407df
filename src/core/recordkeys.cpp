#include "core/recordkeys.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "platform/grid.h"
#include "platform/ownthread.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "platform/textvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

namespace bm {

namespace recordkeys_detail {

constexpr std::int64_t kLargestKey = std::numeric_limits<std::int32_t>::max();

QString counterPath()
{
    return g().apppath + QStringLiteral("/Data/Index.dat");
}

// The counter as stored, or nothing when the file cannot be read or is not a counter file.
std::optional<std::int32_t> readCounter(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != 4)
        return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8)
                                                 | (static_cast<std::uint32_t>(b[2]) << 16)
                                                 | (static_cast<std::uint32_t>(b[3]) << 24));
    if (value < 0)
        return std::nullopt;
    return value;
}

// Throws TableFileError(Unwritable); the old counter stays whole when the write fails.
void writeCounter(const QString& path, std::int32_t key)
{
    const auto v = static_cast<std::uint32_t>(key);
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    writeFileAtomically(path, bytes);
}

// The largest key of a record grid whose key row is row 0 (0 for a folder file without one).
std::int64_t largestKeyOf(const Grid& grid)
{
    const int keyCol = grid.ColIndex(col::Key);
    std::int64_t largest = 0;
    if (keyCol < 0)
        return largest;
    for (int r = 1; r < grid.Rows(); ++r)
        largest = std::max(largest, keycellvalue(grid.TextMatrix(r, keyCol)));
    return largest;
}

// The key a "Key" cell holds as the skip rule reads it: a cell whose whole text is a key's decimal
// text (no sign, blank or leading zero); nothing for any other cell.
std::optional<std::int32_t> keyInCell(QByteArrayView cell)
{
    if (cell.isEmpty() || cell.size() > 10 || cell.front() == '0')
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : cell) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > kLargestKey)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// The keys of rows [first, last) of a grid, each row's "Key" cell read from its line (`lines`, by
// row, taken from the grid by the calling thread): the grid itself is not asked, since finding a
// row moves its own place of the row found last, so runs of rows can be read side by side.
void keysOfRowRun(const std::vector<const RowBytes*>& lines, int cols, int keyCol, int first, int last,
                  std::vector<std::int32_t>& keys)
{
    for (int r = first; r < last; ++r) {
        const tableline::CellSpan span = tableline::cellOf(*lines[static_cast<size_t>(r)], cols, keyCol);
        const std::optional<std::int32_t> key =
            span.escaped ? keyInCell(tableline::unescaped(span)) : keyInCell(span.written());
        if (key)
            keys.push_back(*key);
    }
}

// Below this many records the keys are read on the window thread alone.
constexpr int kKeyRowsPerThread = 25000;
constexpr int kKeyThreads = 4;

// The keys of every record of a grid, in any order. A large folder's rows are read in runs, each
// on a thread of its own but the first, read on the calling thread meanwhile: the first key after
// the load of a folder of a hundred thousand records waits for a quarter of the pass over its lines.
std::vector<std::int32_t> keysOfRows(const Grid& grid, int keyCol)
{
    const int rows = std::max(grid.Rows() - 1, 0);
    const int wanted = std::min(rows / kKeyRowsPerThread, kKeyThreads);
    const int runs = std::max(std::min(wanted, static_cast<int>(std::thread::hardware_concurrency())), 1);
    std::vector<std::vector<std::int32_t>> found(static_cast<size_t>(runs));
    const auto bounds = [rows, runs](int run) { return 1 + static_cast<int>(static_cast<std::int64_t>(rows) * run / runs); };
    // Every key's room taken before any thread starts; what a thread meets is kept for the caller.
    found.front().reserve(static_cast<size_t>(rows));
    std::vector<const RowBytes*> lines(static_cast<size_t>(rows) + 1, nullptr);
    for (int r = 1; r <= rows; ++r)
        lines[static_cast<size_t>(r)] = &grid.packedRow(r);
    for (int run = 1; run < runs; ++run)
        found[static_cast<size_t>(run)].reserve(static_cast<size_t>(bounds(run + 1) - bounds(run)));
    std::vector<std::exception_ptr> failures(static_cast<size_t>(runs));
    // Each joined whichever way this ends (an OwnThread joins as it goes): a failure here leaves no
    // thread reading the lines behind it.
    std::vector<OwnThread> threads;
    threads.reserve(static_cast<size_t>(runs));
    for (int run = 1; run < runs; ++run) {
        std::vector<std::int32_t>& keys = found[static_cast<size_t>(run)];
        std::exception_ptr& failure = failures[static_cast<size_t>(run)];
        try {
            threads.emplace_back([&lines, cols = grid.Cols(), keyCol, &keys, &failure, first = bounds(run),
                                  last = bounds(run + 1)] {
                try {
                    keysOfRowRun(lines, cols, keyCol, first, last, keys);
                } catch (...) {
                    failure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: this run is read here, after the first.
            keysOfRowRun(lines, grid.Cols(), keyCol, bounds(run), bounds(run + 1), keys);
        }
    }
    std::vector<std::int32_t>& keys = found.front();
    keysOfRowRun(lines, grid.Cols(), keyCol, 1, bounds(1), keys);
    for (OwnThread& thread : threads)
        thread.waitUntilEnded();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    for (size_t run = 1; run < found.size(); ++run)
        keys.insert(keys.end(), found[run].begin(), found[run].end());
    return std::move(keys);
}

// The keys in use in the shown folder (fromgrid's "Key" column), gathered once per load of the
// folder (or its emptying) and then kept by every text its "Key" cells take and lose (Grid tells
// it, guards or not), and by every key issued: a key handed out counts as in use until its record
// reaches the folder, and from then on as long as the record stays.
class ShownFolderKeys final : public GridTextFollower
{
public:
    ~ShownFolderKeys() override { unfollow(); }

    // The first key from `key` on that no record of the shown folder holds; nothing when the keys
    // in use leave no room below the largest 32-bit value.
    std::optional<std::int64_t> firstFreeFrom(std::int64_t key)
    {
        Grid& grid = fromgrid();
        const int keyCol = grid.ColIndex(col::Key);
        if (keyCol < 0)
            return key;
        if (m_grid != &grid || !m_built || keyCol != m_keyCol)
            build(grid, keyCol);
        const std::int64_t free = m_keys.firstFreeFrom(key);
        return free > kLargestKey ? std::nullopt : std::optional<std::int64_t>(free);
    }

    void issued(std::int64_t key)
    {
        if (!m_built)
            return;
        m_keys.add(key);
        m_handedOut.insert(key);
    }

    void textsWritten(int firstRow, int lastRow, int col) override
    {
        forEachKey(firstRow, lastRow, col, [this](std::int32_t key) {
            // The record of a key handed out arrives: it was counted when it was handed out.
            if (m_handedOut.erase(key) == 0)
                m_keys.add(key);
        });
    }

    void textsLeaving(int firstRow, int lastRow, int col) override
    {
        // Many records at once (a folder emptied): gathered again at the next key instead.
        if (m_built && lastRow - firstRow > std::max(m_grid->Rows() / 4, 1000)) {
            m_built = false;
            return;
        }
        forEachKey(firstRow, lastRow, col, [this](std::int32_t key) { m_keys.remove(key); });
    }

    void textsReplaced() override { m_built = false; }

private:
    template <typename Each>
    void forEachKey(int firstRow, int lastRow, int col, Each each) const
    {
        if (!m_built || (col != -1 && col != m_keyCol))
            return;
        for (int r = std::max(firstRow, 1); r <= lastRow && r < m_grid->Rows(); ++r) {
            if (const std::optional<std::int32_t> key = keyInCell(m_grid->cellView(r, m_keyCol)))
                each(*key);
        }
    }

    void build(Grid& grid, int keyCol)
    {
        if (m_grid != &grid) {
            unfollow();
            m_grid = &grid;
            grid.addTextFollower(this);
        }
        m_keyCol = keyCol;
        m_keys.build(keysOfRows(grid, keyCol));
        m_handedOut.clear();
        m_built = true;
    }

    void unfollow()
    {
        if (m_grid)
            m_grid->removeTextFollower(this);
        m_grid = nullptr;
        m_built = false;
    }

    QPointer<Grid> m_grid;
    int m_keyCol = -1;
    bool m_built = false;
    KeysInUse m_keys;
    std::set<std::int64_t> m_handedOut; // keys issued whose records have not reached the folder
};

ShownFolderKeys& shownFolderKeys()
{
    static ShownFolderKeys keys;
    return keys;
}

// The key handed out: the counter holds it (or a block's end beyond it) and the shown folder's keys count it.
std::int32_t issue(std::int64_t key)
{
    shownFolderKeys().issued(key);
    return static_cast<std::int32_t>(key);
}

constexpr std::int64_t kBlockKeys = 256;

// The keys reserved by the living RecordKeyBlocks.
struct KeyBlock {
    int depth = 0;
    QString path;               // the counter file the block is reserved in
    std::int64_t next = 0;      // the next key to hand out
    std::int64_t end = -1;      // the block's last key, as the counter file holds it; -1: none
    std::int64_t lastIssued = -1;
    std::int64_t size = kBlockKeys;   // keys a block reserves: more when the outermost RecordKeyBlock said so
};

KeyBlock& keyBlock()
{
    static KeyBlock block;
    return block;
}

// The next key from the block, reserving a new block when it is used up; nothing when the counter
// is unusable or cannot be written (getnextkey then goes its own way, and repairs it).
std::optional<std::int32_t> keyFromBlock()
{
    KeyBlock& b = keyBlock();
    const QString path = counterPath();
    const bool held = b.end >= 0 && b.path == path;
    std::int64_t key = 1;
    if (held) {
        key = b.next;
    } else if (QFileInfo::exists(path)) {
        const std::optional<std::int32_t> stored = readCounter(path);
        if (!stored || static_cast<std::int64_t>(*stored) + 1 > kLargestKey)
            return std::nullopt;
        key = static_cast<std::int64_t>(*stored) + 1;
    }
    if (key > kLastCountedKey)
        key = 1;
    const std::optional<std::int64_t> freeKey = shownFolderKeys().firstFreeFrom(key);
    if (!freeKey)
        return std::nullopt;
    key = *freeKey;
    if (!held || key < b.next || key > b.end) {
        // The block's end is written before any of its keys is used. Inside the counted range a block
        // ends at 900000, so that the keys after it start again at 1; past it every key is the skip
        // rule's (each starts again at 1 and passes over the keys in use), so a block there holds as
        // many keys as any other instead of costing a write per key.
        const std::int64_t last = key > kLastCountedKey ? kLargestKey : std::int64_t(kLastCountedKey);
        const std::int64_t end = std::min(key + b.size - 1, last);
        try {
            writeCounter(path, static_cast<std::int32_t>(end));
        } catch (const TableFileError&) {
            b.end = -1;
            return std::nullopt;
        }
        b.path = path;
        b.end = end;
    }
    b.next = key + 1;
    b.lastIssued = key;
    return issue(key);
}

} // namespace recordkeys_detail

namespace rkd = recordkeys_detail;

int rowofrecordkey(const Grid& grid, const QString& key)
{
    const int keyCol = grid.ColIndex(col::Key);
    if (keyCol < 0 || key.trimmed().isEmpty())
        return -1;
    return grid.FindRow(key, 1, keyCol);
}

std::int64_t keycellvalue(const QString& text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Plain);
    const std::optional<std::int64_t> value = number ? number->rounded() : std::optional<std::int64_t>(0);
    // A key must leave room for the next one.
    if (!value || *value >= rkd::kLargestKey || *value <= -rkd::kLargestKey)
        return 0;
    return *value;
}

QStringList statusfolderkeysforrepair()
{
    QStringList keys;
    keys = statusfoldernodekeys();
    if (!keys.isEmpty())
        return keys;
    // No tree yet (a key wanted before the start-up built it): the folder files themselves.
    const QStringList files = QDir(g().apppath + QStringLiteral("/Data"))
                                  .entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString status = file.chopped(4);
        if (statusnameallowed(status, {}, nullptr))
            keys.append(QStringLiteral("ST-") + status);
    }
    return keys;
}

void readotherstatusfolders(const std::function<void(const Grid& folder)>& each,
                            const std::function<void(const QString& path)>& unreadable)
{
    QSet<QString> read{folderfilepath(g().currentfolderkey).toCaseFolded()}; // statuses sharing a file: once
    for (const QString& key : statusfolderkeysforrepair()) {
        if (key == g().currentfolderkey)
            continue;
        const QString path = folderfilepath(key);
        if (path.isEmpty() || read.contains(path.toCaseFolded()) || !QFileInfo::exists(path))
            continue;
        read.insert(path.toCaseFolded());
        Grid work;
        try {
            // With the changes its journal holds, also when a checkpoint could not write them.
            loadFolderFile(work, path);
        } catch (const TableFileError&) {
            unreadable(path);
            continue;
        }
        if (work.Rows() < 1)
            continue;
        work.setColKeysFromRow0();
        each(work);
    }
}

RecordKeyError::RecordKeyError(const QString& reason)
    : std::runtime_error(reason.toStdString())
    , m_failure(Failure::inMessageBox(QStringLiteral("Cannot Find Keynumber ! Reboot !"), QStringLiteral("Critical Error"),
                                      MsgIcon::Critical)
                    .followedBy(reason))
{
}

std::int32_t repairkeynumber()
{
    windowstate().status.setText(QStringLiteral("Error with Keynumber file. Repairing...."));
    std::int64_t largest = rkd::largestKeyOf(fromgrid());
    // The shown folder is taken from fromgrid, so its file is not read and need not be saved first;
    // the other folders go through a grid of their own so that togrid keeps whatever it holds.
    const QString shownPath = folderfilepath(g().currentfolderkey);
    QStringList unreadable;
    // A status refused as a folder name has no folder file to read, shown or not.
    if (!shownPath.isEmpty() && !gridloadedwhole(fromgrid()))
        unreadable.append(QFileInfo(shownPath).fileName());
    readotherstatusfolders([&largest](const Grid& work) { largest = std::max(largest, rkd::largestKeyOf(work)); },
                           [&unreadable](const QString& path) { unreadable.append(QFileInfo(path).fileName()); });
    windowstate().status.setText(QString());
    if (!unreadable.isEmpty()) {
        // A key above only the folders that could be read may be one already in use.
        throw RecordKeyError(QStringLiteral("No record key can be issued: the key counter \\Data\\Index.dat is "
                                            "unusable and cannot be rebuilt, because %1 could not be read.")
                                 .arg(unreadable.join(QStringLiteral(", "))));
    }
    return static_cast<std::int32_t>(largest + 1);
}

RecordKeyBlock::RecordKeyBlock(int keys)
{
    rkd::KeyBlock& b = rkd::keyBlock();
    if (b.depth++ == 0)
        b.size = std::max<std::int64_t>(rkd::kBlockKeys, keys);
}

RecordKeyBlock::~RecordKeyBlock()
{
    rkd::KeyBlock& b = rkd::keyBlock();
    if (--b.depth > 0)
        return;
    // The keys not handed out are given back, unless the counter changed meanwhile; when the write
    // fails the counter keeps the block's end, and those keys are merely skipped.
    if (b.end >= 0 && b.lastIssued >= 0 && b.lastIssued < b.end && rkd::readCounter(b.path) == b.end) {
        try {
            rkd::writeCounter(b.path, static_cast<std::int32_t>(b.lastIssued));
        } catch (const TableFileError&) {
        }
    }
    b.end = -1;
    b.lastIssued = -1;
}

std::int32_t getnextkey()
{
    if (rkd::keyBlock().depth > 0) {
        if (const std::optional<std::int32_t> key = rkd::keyFromBlock())
            return *key;
        // The counter is unusable: repaired below as without a block; the next key starts a new block.
        rkd::keyBlock().end = -1;
    }
    const QString path = rkd::counterPath();
    std::int64_t key = 1;
    bool ok = true;
    if (QFileInfo::exists(path)) {
        const std::optional<std::int32_t> stored = rkd::readCounter(path);
        if (!stored)
            ok = false;
        else
            key = static_cast<std::int64_t>(*stored) + 1;
        ok = ok && key <= rkd::kLargestKey;   // no room for a next key: the counter is unusable
    }
    if (ok) {
        if (key > kLastCountedKey)
            key = 1;
        // Keys still in use in the shown folder after a restart at 1 are passed over.
        const std::optional<std::int64_t> freeKey = rkd::shownFolderKeys().firstFreeFrom(key);
        ok = freeKey.has_value();
        key = freeKey.value_or(key);
    }
    if (ok) {
        try {
            rkd::writeCounter(path, static_cast<std::int32_t>(key));
            return rkd::issue(key);
        } catch (const TableFileError&) {
            // unwritable: rebuilt below
        }
    }
    // The counter cannot be used: rebuild it from the keys of every folder. It is replaced only by a
    // rebuilt one; removed first, a failed repair would leave no file and the next key would be 1.
    const std::int32_t repaired = repairkeynumber();
    rkd::writeCounter(path, repaired);
    return rkd::issue(repaired);
}

namespace {

// The keys in rising order, sorted on their bits eleven at a time: the million keys of a folder
// are ordered in three passes over them, where comparing them takes some twenty.
void sortKeys(std::vector<std::int32_t>& keys)
{
    if (keys.size() < 4096) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    constexpr int kDigitBits = 11;
    constexpr std::uint32_t kDigits = 1u << kDigitBits;
    std::vector<std::int32_t> sorted(keys.size());
    for (int shift = 0; shift < 32; shift += kDigitBits) {
        // The sign bit flipped, so that a negative number sorts below the others.
        const auto digitOf = [shift](std::int32_t key) {
            return ((static_cast<std::uint32_t>(key) ^ 0x80000000u) >> shift) & (kDigits - 1);
        };
        std::vector<size_t> starts(kDigits, 0);
        for (const std::int32_t key : keys)
            ++starts[digitOf(key)];
        size_t start = 0;
        for (size_t& at : starts)
            start += std::exchange(at, start);
        for (const std::int32_t key : keys)
            sorted[starts[digitOf(key)]++] = key;
        keys.swap(sorted);
    }
}

} // namespace

void KeysInUse::build(std::vector<std::int32_t> keys)
{
    sortKeys(keys);
    m_firsts.clear();
    m_lasts.clear();
    m_added.clear();
    m_holes.clear();
    m_repeats.clear();
    for (const std::int32_t key : keys) {
        if (!m_lasts.empty() && key == m_lasts.back()) {
            ++m_repeats[key];
        } else if (!m_lasts.empty() && static_cast<std::int64_t>(key) == static_cast<std::int64_t>(m_lasts.back()) + 1) {
            m_lasts.back() = key;
        } else {
            m_firsts.push_back(key);
            m_lasts.push_back(key);
        }
    }
    m_firsts.shrink_to_fit();
    m_lasts.shrink_to_fit();
}

std::optional<KeysInUse::Run> KeysInUse::runOf(std::int64_t key) const
{
    // An added run holds every built run it touches, so it is asked first.
    auto added = m_added.upper_bound(key);
    if (added != m_added.begin() && std::prev(added)->second >= key)
        return Run{std::prev(added)->first, std::prev(added)->second};
    const auto after = std::upper_bound(m_firsts.begin(), m_firsts.end(), key);
    if (after == m_firsts.begin())
        return std::nullopt;
    const auto i = static_cast<size_t>(after - m_firsts.begin() - 1);
    if (m_lasts[i] < key)
        return std::nullopt;
    return Run{m_firsts[i], m_lasts[i]};
}

void KeysInUse::add(std::int64_t key)
{
    if (runOf(key)) {
        // A number of a run: a hole filled, or a key held once more.
        if (m_holes.erase(key) == 0)
            ++m_repeats[key];
        return;
    }
    Run joined{key, key};
    if (const std::optional<Run> below = runOf(key - 1))
        joined.first = below->first;
    if (const std::optional<Run> above = runOf(key + 1))
        joined.last = above->last;
    // The added runs inside the joined one are part of it now.
    m_added.erase(m_added.lower_bound(joined.first), m_added.upper_bound(joined.last));
    m_added.emplace(joined.first, joined.last);
}

void KeysInUse::remove(std::int64_t key)
{
    if (!runOf(key) || m_holes.contains(key))
        return;
    if (const auto repeat = m_repeats.find(key); repeat != m_repeats.end()) {
        if (--repeat->second == 0)
            m_repeats.erase(repeat);
        return;
    }
    m_holes.insert(key);
}

std::int64_t KeysInUse::firstFreeFrom(std::int64_t key) const
{
    const std::optional<Run> run = runOf(key);
    if (!run)
        return key;
    const auto hole = m_holes.lower_bound(key);
    return hole != m_holes.end() && *hole <= run->last ? *hole : run->last + 1;
}

} // namespace bm
