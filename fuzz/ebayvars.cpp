// \Config\ebayvars3.dat: the eBay variables table as the program installs it.

#include "fuzzsupport.h"

#include "platform/grid.h"
#include "web/ebayvars.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bm::clearebayvars();
    bm::fuzz::writeInput(QStringLiteral("Config/ebayvars3.dat"), bm::fuzz::bytesOf(data, size));
    bm::loadebayvars();
    const bm::Grid& table = bm::ebayvarsgrid();
    // Every key of the table below its first row is found: a stop (which asks for a download) is a
    // fault here and ends the run.
    QStringList list;
    for (int r = 1; r < table.Rows() && r < 9; ++r) {
        const QString key = table.TextMatrix(r, 0);
        for (int c = 1; c < table.Cols() && c < 4; ++c)
            bm::getebayvar(key, c);
        bm::getebayvarlist(list, key);
    }
    bm::fuzz::emptyFolder(QStringLiteral("Config"));
    return 0;
}
