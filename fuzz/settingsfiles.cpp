// config.cfg and the small settings files (Screen.cfg, _listofitems.cfg, Shippers.cfg, and the
// invoice window's Invoice_Screen.cfg, Invoice_Colwidths.cfg and Invoice.cfg): the first byte
// chooses the file, the rest is its content.

#include "fuzzsupport.h"

#include "core/configfile.h"
#include "core/settings.h"
#include "core/shippers.h"
#include "invoice/invoicegrid.h"
#include "invoice/invoicescreen.h"
#include "invoice/invoicetotals.h"
#include "platform/grid.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = bm::fuzz::bytesOf(data + 1, size - 1);
    switch (data[0] % 7) {
    case 0:
        bm::resetSettings();
        // The file is there and readable: whatever it holds, loading it throws nothing.
        bm::fuzz::writeInput(QStringLiteral("Config/config.cfg"), bytes);
        bm::loadconfig();
        bm::configfilebytes();   // what was read can be written again
        break;
    case 1:
        bm::parsescreencfg(bytes, bm::defaultwindowgeometry(QSize(19200, 14400)));
        break;
    case 2:
        bm::parselistofitemscfg(bytes);
        break;
    case 3:
        bm::readchoicelist(bm::fuzz::writeInput(QStringLiteral("Config/Shippers.cfg"), bytes));
        break;
    case 4:
        // A size that is read is a size a window can take.
        if (const auto size = bm::parseinvoicescreencfg(bytes); size && (size->width.count() < 1 || size->height.count() < 1))
            std::abort();
        break;
    case 5: {
        // Whatever the widths file holds, the item grid is set up with widths a seller could drag.
        bm::fuzz::writeInput(QStringLiteral("Config/Invoice_Colwidths.cfg"), bytes);
        bm::Grid items;
        bm::initializeinvoicegrid(items);
        for (int c = 0; c < items.Cols(); ++c) {
            if (items.ColWidth(c).count() < 0 || items.ColWidth(c).count() > 20000)
                std::abort();
        }
        break;
    }
    default: {
        // The totals grid keeps its nine labelled rows whatever Invoice.cfg holds.
        bm::fuzz::writeInput(QStringLiteral("Config/Invoice.cfg"), bytes);
        bm::Grid totals;
        bm::initializetotalsgrid(totals);
        if (totals.Rows() != bm::kTotalsRows || totals.Cols() != 2)
            std::abort();
        break;
    }
    }
    bm::fuzz::emptyFolder(QStringLiteral("Config"));
    return 0;
}
