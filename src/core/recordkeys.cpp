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

} // namespace recordkeys_detail

namespace rkd = recordkeys_detail;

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
    QSet<QString> read{shownPath.toCaseFolded()};   // statuses sharing a file are read once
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
            unreadable.append(QFileInfo(path).fileName());
            continue;
        }
        if (work.Rows() < 1)
            continue;
        work.setColKeysFromRow0();
        largest = std::max(largest, rkd::largestKeyOf(work));
    }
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

std::int32_t getnextkey()
{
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
