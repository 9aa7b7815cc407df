// \Config\ebayvars3.dat: the eBay variables table as the program installs it.

#include "fuzzsupport.h"

#include "platform/grid.h"
#include "web/ebayvars.h"
#include "web/webglobals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bm::webg().programending = true;   // never reach for the vendor's site
    bm::fuzz::writeInput(QStringLiteral("Config/ebayvars3.dat"), bm::fuzz::bytesOf(data, size));
    bm::loadebayvars();
    const bm::Grid& table = bm::ebayvarsgrid();
    if (table.Rows() > 0) {
        QStringList list;
        // A key the table cannot serve stops the lookup: an outcome, not a fault.
        try {
            for (int r = 0; r < table.Rows() && r < 8; ++r) {
                const QString key = table.TextMatrix(r, 0);
                for (int c = 1; c < table.Cols() && c < 4; ++c)
                    bm::getebayvar(key, c);
                bm::getebayvarlist(list, key);
            }
        } catch (const bm::EbayVarsStop&) {
        }
    }
    bm::fuzz::emptyFolder(QStringLiteral("Config"));
    return 0;
}
