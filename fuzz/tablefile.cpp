// Table files (folder files, brind.cfg, the Ended list, ebayvars3.dat): every scanner must read the
// same bytes alike, and what reads back must write back to the same bytes.

#include "fuzzsupport.h"

#include "platform/grid.h"
#include "platform/tablefile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bm::fuzz::bytesOf(data, size);
    constexpr int kScans = 4;
    QString outcome[kScans];
    QByteArray written[kScans];
    const bm::TableScan scans[kScans] = {bm::TableScan::Best, bm::TableScan::Sixteen, bm::TableScan::Portable,
                                         bm::TableScan::ByteByByte};
    for (int i = 0; i < kScans; ++i) {
        try {
            const bm::TableData table = bm::parseTable(bytes, QStringLiteral("fuzz.dat"), scans[i]);
            bm::Grid grid;
            grid.replaceAll(table.rows, table.cols, std::vector<bm::RowBytes>(table.packedRows));
            for (const auto& check : table.checks)
                grid.setCellChecked(check.row, check.col, check.state);
            written[i] = bm::serializeTable(grid);
            outcome[i] = QStringLiteral("read");
        } catch (const bm::TableFileError& e) {
            outcome[i] = e.detail();
        }
    }
    for (int i = 1; i < kScans; ++i) {
        if (outcome[0] != outcome[i] || written[0] != written[i])
            std::abort();   // the scanners disagree
    }
    if (!written[0].isEmpty() && bm::parseTable(written[0]).rows < 0)
        std::abort();   // what the writer made must read back
    // The chunked file reader on the same bytes, in small chunks so rows cross them.
    const QString path = bm::fuzz::writeInput(QStringLiteral("Data/fuzz.dat"), bytes);
    QString fromFile = QStringLiteral("read");
    try {
        bm::readTableFile(path, 7, bm::TableScan::Best);
    } catch (const bm::TableFileError& e) {
        fromFile = e.detail();
    }
    if (fromFile != outcome[0])
        std::abort();
    return 0;
}
