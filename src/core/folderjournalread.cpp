// Reading the folder journal back: its entries framed by their head lines, their checksums worked out
// beside the parsing, and the parts of each entry, up to the first entry that does not hold.
#include "core/folderjournal.h"
#include "core/folderjournaldetail.h"

#include "platform/sha256.h"

#include <QFile>

#include <algorithm>
#include <array>

namespace bm {

namespace folderjournal_detail {

bool toNumber(QByteArrayView text, qint64& out)
{
    bool ok = false;
    out = text.toLongLong(&ok);
    return ok;
}

bool toUnsigned(QByteArrayView text, quint64& out)
{
    bool ok = false;
    out = text.toULongLong(&ok);
    return ok;
}

// The tab-separated fields of a line, as views of it; false unless there are exactly N.
template <size_t N>
bool fieldsOf(QByteArrayView line, std::array<QByteArrayView, N>& out)
{
    qsizetype at = 0;
    for (size_t i = 0; i + 1 < N; ++i) {
        const qsizetype tab = line.indexOf('\t', at);
        if (tab < 0)
            return false;
        out[i] = line.sliced(at, tab - at);
        at = tab + 1;
    }
    out[N - 1] = line.sliced(at);
    return !out[N - 1].contains('\t');
}

// The parts of one entry's payload; false when it is not one (never written so: a damaged entry).
// Four fields from `first` on: device, inode, size, time written.
template <size_t N>
bool toStamp(const std::array<QByteArrayView, N>& f, size_t first, FileStamp& out)
{
    qint64 size = 0, ns = 0;
    if (!toUnsigned(f[first], out.device) || !toUnsigned(f[first + 1], out.inode) || !toNumber(f[first + 2], size)
        || !toNumber(f[first + 3], ns))
        return false;
    out.exists = true;
    out.size = size;
    out.modifiedNs = ns;
    return true;
}

bool stampedPartsOf(QByteArrayView payload, size_t entry, std::vector<Part>& out)
{
    const size_t before = out.size();
    qsizetype at = 0;
    while (at < payload.size()) {
        const qsizetype end = payload.indexOf('\n', at);
        std::array<QByteArrayView, 9> f;
        Part part;
        qint64 size = 0, ns = 0, cols = 0, keyCol = 0, rowBytes = 0;
        // The rows' byte count ends the part's head line; they follow it.
        if (end < 0 || !fieldsOf(payload.sliced(at, end - at), f) || f[0] != "F" || !toUnsigned(f[2], part.stamp.device)
            || !toUnsigned(f[3], part.stamp.inode) || !toNumber(f[4], size) || !toNumber(f[5], ns)
            || !toNumber(f[6], cols) || !toNumber(f[7], keyCol) || !toNumber(f[8], rowBytes) || rowBytes < 0
            || end + 1 + rowBytes > payload.size()) {
            out.resize(before);
            return false;
        }
        part.relative = QString::fromUtf8(f[1]);
        part.stamp.exists = true;
        part.stamp.size = size;
        part.stamp.modifiedNs = ns;
        part.cols = static_cast<int>(cols);
        part.keyCol = static_cast<int>(keyCol);
        part.stamped = true;
        part.rows = payload.sliced(end + 1, static_cast<qsizetype>(rowBytes));
        part.entry = entry;
        out.push_back(part);
        at = end + 1 + static_cast<qsizetype>(rowBytes);
    }
    return true;
}

bool isDigest(QByteArrayView text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// "F" file digest stamp cols keyCol rowBytes, then the rows; "M" file digest stamp.
bool partsOf(QByteArrayView payload, size_t entry, bool stamped, std::vector<Part>& out)
{
    if (stamped)
        return stampedPartsOf(payload, entry, out);
    const size_t before = out.size();
    qsizetype at = 0;
    while (at < payload.size()) {
        const qsizetype end = payload.indexOf('\n', at);
        const QByteArrayView line = end < 0 ? QByteArrayView() : payload.sliced(at, end - at);
        Part part;
        part.entry = entry;
        std::array<QByteArrayView, 7> m;
        if (line.startsWith("M\t") && fieldsOf(line, m) && isDigest(m[2]) && toStamp(m, 3, part.stamp)) {
            part.marker = true;
            part.relative = QString::fromUtf8(m[1]);
            part.base = m[2];
            out.push_back(part);
            at = end + 1;
            continue;
        }
        std::array<QByteArrayView, 10> f;
        qint64 cols = 0, keyCol = 0, rowBytes = 0;
        if (end < 0 || !fieldsOf(line, f) || f[0] != "F" || !isDigest(f[2]) || !toStamp(f, 3, part.stamp)
            || !toNumber(f[7], cols) || !toNumber(f[8], keyCol) || !toNumber(f[9], rowBytes) || rowBytes < 0
            || end + 1 + rowBytes > payload.size()) {
            out.resize(before);
            return false;
        }
        part.relative = QString::fromUtf8(f[1]);
        part.base = f[2];
        part.cols = static_cast<int>(cols);
        part.keyCol = static_cast<int>(keyCol);
        part.rows = payload.sliced(end + 1, static_cast<qsizetype>(rowBytes));
        out.push_back(part);
        at = end + 1 + static_cast<qsizetype>(rowBytes);
    }
    return true;
}

// Reads the journal whole and frames its entries; their checksums are worked out on another thread
// (the bulk of the reading: a start replaying 10,000 changes hashes megabytes) while this one parses
// the parts and the caller reads the folder files they name. Nothing read may be applied before
// finishReadingJournal.
ReadJournal startReadingJournal(const QString& path)
{
    ReadJournal read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    const qint64 size = file.size();
    read.block = std::make_unique<RowBlock>(static_cast<qsizetype>(size));
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(read.block->data() + got, size - got);
        if (n < 0)
            throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
        if (n == 0)
            break;
        got += n;
    }
    read.bytes = QByteArrayView(read.block->data(), static_cast<qsizetype>(got));
    const QByteArrayView all = read.bytes;
    qsizetype at = 0;
    while (at < all.size()) {
        const qsizetype end = all.indexOf('\n', at);
        std::array<QByteArrayView, 4> h;
        qint64 length = 0;
        if (end < 0 || !fieldsOf(all.sliced(at, end - at), h) || h[0] != kEntryMagic
            || (h[1] != kEntryVersion && h[1] != kStampedVersion) || !toNumber(h[2], length) || length < 0 || end + 1 + length + 1 > all.size()
            || all[end + 1 + length] != '\n') {
            read.headBroke = true;
            break;
        }
        at = end + 1 + static_cast<qsizetype>(length) + 1;
        read.entries.push_back({all.sliced(end + 1, static_cast<qsizetype>(length)), h[3], h[1] == kStampedVersion, at});
    }
    std::vector<std::pair<QByteArrayView, QByteArrayView>> sums;
    sums.reserve(read.entries.size());
    for (const Entry& entry : read.entries)
        sums.emplace_back(entry.payload, entry.sum);
    read.firstMismatch = firstSha256Mismatch(std::move(sums));
    read.firstUnparsed = read.entries.size();
    for (size_t i = 0; i < read.entries.size(); ++i) {
        if (!partsOf(read.entries[i].payload, i, read.entries[i].stamped, read.parts)) {
            read.firstUnparsed = i;
            break;
        }
    }
    return read;
}

// What is read ends at the first entry whose length, checksum or parts do not hold (a kill cut the
// append short there); the parts of the entries from it on are dropped.
void finishReadingJournal(ReadJournal& read)
{
    const size_t whole = std::min(read.firstMismatch.get(), read.firstUnparsed);
    read.damagedTail = read.headBroke || whole < read.entries.size();
    read.wholeBytes = whole > 0 ? read.entries[whole - 1].end : 0;
    read.parts.erase(std::find_if(read.parts.begin(), read.parts.end(), [whole](const Part& p) { return p.entry >= whole; }),
                     read.parts.end());
}

ReadJournal readJournal(const QString& path)
{
    ReadJournal read = startReadingJournal(path);
    finishReadingJournal(read);
    return read;
}

} // namespace folderjournal_detail

} // namespace bm
