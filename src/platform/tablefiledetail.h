#pragma once

#include "platform/rowbytes.h"

#include <QByteArrayView>
#include <QString>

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

} // namespace tablefile_detail

} // namespace bm
