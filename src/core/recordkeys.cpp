#include "core/recordkeys.h"

#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSet>

#include <algorithm>
#include <limits>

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

// The first key from `key` on that no record of the shown folder holds (whole cell, as text);
// nothing when the keys in use leave no room below the largest 32-bit value.
std::optional<std::int64_t> firstFreeKeyInShownFolder(std::int64_t key)
{
    const Grid& grid = fromgrid();
    const int keyCol = grid.ColIndex(col::Key);
    if (keyCol < 0 || grid.FindRow(QString::number(key), 1, keyCol) < 1)
        return key;
    // After a restart at 1 a long run of keys may be in use: one pass collects them, so that the
    // skip costs one look-up per key instead of a search of the whole folder.
    QSet<QByteArray> used;
    used.reserve(grid.Rows());
    for (int r = 1; r < grid.Rows(); ++r)
        used.insert(grid.cellBytes(r, keyCol));
    while (used.contains(QByteArray::number(key))) {
        if (++key > kLargestKey)
            return std::nullopt;
    }
    return key;
}

constexpr std::int64_t kBlockKeys = 256;

// The keys reserved by the living RecordKeyBlocks, and what they know of the shown folder's keys.
struct KeyBlock {
    int depth = 0;
    QString path;               // the counter file the block is reserved in
    std::int64_t next = 0;      // the next key to hand out
    std::int64_t end = -1;      // the block's last key, as the counter file holds it; -1: none
    std::int64_t lastIssued = -1;
    const Grid* grid = nullptr; // the shown folder whose keys are gathered
    int keyCol = -1;
    std::int64_t largestShown = -1; // at least the largest key written as a plain number; -1: unknown
    QSet<QByteArray> shown;     // every key cell, gathered only when a key at or below that is wanted
    bool shownGathered = false;
    QObject context;            // the connection that forgets the gathered keys when the folder is reloaded
};

KeyBlock& keyBlock()
{
    static KeyBlock block;
    return block;
}

// firstFreeKeyInShownFolder for a key block: a key above every number in the "Key" column is free
// without a search; otherwise the column's cells are gathered once and looked up.
std::optional<std::int64_t> firstFreeKeyInBlock(std::int64_t key)
{
    KeyBlock& b = keyBlock();
    const Grid& grid = fromgrid();
    const int keyCol = grid.ColIndex(col::Key);
    if (keyCol < 0)
        return key;
    if (b.grid != &grid || b.keyCol != keyCol || b.largestShown < 0) {
        if (b.grid != &grid) {
            QObject::disconnect(&b.context, nullptr, nullptr, nullptr);
            QObject::connect(&grid, &QAbstractItemModel::modelReset, &b.context, [] { keyBlock().largestShown = -1; });
        }
        b.grid = &grid;
        b.keyCol = keyCol;
        b.shown.clear();
        b.shownGathered = false;
        b.largestShown = 0;
        // A cell equal to a key's text reads as that number, so the largest number read bounds them all.
        for (int r = 1; r < grid.Rows(); ++r) {
            bool ok = false;
            const std::int64_t v = grid.cellBytes(r, keyCol).toLongLong(&ok);
            if (ok)
                b.largestShown = std::max(b.largestShown, v);
        }
    }
    if (key > b.largestShown)
        return key;
    if (!b.shownGathered) {
        b.shown.reserve(grid.Rows());
        for (int r = 1; r < grid.Rows(); ++r)
            b.shown.insert(grid.cellBytes(r, keyCol));
        b.shownGathered = true;
    }
    while (b.shown.contains(QByteArray::number(key))) {
        if (++key > kLargestKey)
            return std::nullopt;
    }
    return key;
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
    const std::optional<std::int64_t> freeKey = firstFreeKeyInBlock(key);
    if (!freeKey)
        return std::nullopt;
    key = *freeKey;
    if (!held || key < b.next || key > b.end) {
        // The block's end is written before any of its keys is used.
        const std::int64_t end = std::min(key + kBlockKeys - 1, std::max(key, std::int64_t(kLastCountedKey)));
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
    b.largestShown = std::max(b.largestShown, key);
    if (b.shownGathered)
        b.shown.insert(QByteArray::number(key));
    return static_cast<std::int32_t>(key);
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
            work.LoadGrid(path);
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
        msgbox(QStringLiteral("Cannot Find Keynumber ! Reboot !"), MsgButtons::OkOnly, QStringLiteral("Critical Error"),
               MsgIcon::Critical);
        // A key above only the folders that could be read may be one already in use.
        throw RecordKeyError(QStringLiteral("No record key can be issued: the key counter \\Data\\Index.dat is "
                                            "unusable and cannot be rebuilt, because %1 could not be read.")
                                 .arg(unreadable.join(QStringLiteral(", ")))
                                 .toStdString());
    }
    return static_cast<std::int32_t>(largest + 1);
}

RecordKeyBlock::RecordKeyBlock()
{
    ++rkd::keyBlock().depth;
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
    QObject::disconnect(&b.context, nullptr, nullptr, nullptr);
    b.grid = nullptr;
    b.largestShown = -1;
    b.shown.clear();
    b.shownGathered = false;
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
        const std::optional<std::int64_t> freeKey = rkd::firstFreeKeyInShownFolder(key);
        ok = freeKey.has_value();
        key = freeKey.value_or(key);
    }
    if (ok) {
        try {
            rkd::writeCounter(path, static_cast<std::int32_t>(key));
            return static_cast<std::int32_t>(key);
        } catch (const TableFileError&) {
            // unwritable: rebuilt below
        }
    }
    // The counter cannot be used: rebuild it from the keys of every folder. It is replaced only by a
    // rebuilt one; removed first, a failed repair would leave no file and the next key would be 1.
    const std::int32_t repaired = repairkeynumber();
    rkd::writeCounter(path, repaired);
    return repaired;
}

} // namespace bm
