#pragma once

#include "platform/rowbytes.h"
#include "platform/tablefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QFile;

// What the table file's writer and reader share: the first line as read, its damage told, and the
// reader's check of a whole file's bytes.
namespace bm {

struct TableData;
enum class TableScan;

namespace tablefile_detail {

struct TableHeader {
    int rows = 0;
    int cols = 0;
    qsizetype bodyStart = 0;
};

[[noreturn]] void tableDamaged(const QString& fileName, const QString& detail);
bool parseTableInt(QByteArrayView text, int& out);
int splitTableTabs(QByteArrayView line, QByteArrayView* parts, int max);
TableHeader parseTableHeader(QByteArrayView bytes, const QString& fileName, qint64 fileSize);
TableData readBlock(RowBlock& block, qsizetype size, const QString& fileName, TableScan scan);
// The rest of the open `file` read into `block` after the `have` bytes it holds from the file's start
// (grown if the file grew; `have` counts them all then), a few megabytes at a time, with the SHA-256
// (hex) of all of them worked out on a thread of its own from the block's first byte, beside the
// read, handed over unfinished. The block must stay, unmoved, while the work lives (its end stops
// the thread). Throws TableFileError(Unreadable).
std::shared_ptr<PendingDigest::Work> readRestOfFileHashed(QFile& file, const QString& path, RowBlock& block, qsizetype& have);
// readRestOfFileHashed without the digest, for a reader that knows the file's already.
void readRestOfFile(QFile& file, const QString& path, RowBlock& block, qsizetype& have);

} // namespace tablefile_detail

} // namespace bm
