// The description tools' readers: the picture harvest of an imported page, the table editor's reading
// of a <MISC> field and its defaults file. The input is split at its first NUL bytes into the page, the
// field's text and the defaults file.

#include "fuzzsupport.h"

#include "editors/htmlharvest.h"
#include "editors/htmltable.h"

#include <cstdlib>
#include <stdexcept>

namespace descriptiontools_detail {

bool sameCells(const bm::HtmlTable& a, const bm::HtmlTable& b)
{
    return a.rows == b.rows && a.colour == b.colour;
}

} // namespace descriptiontools_detail
using descriptiontools_detail::sameCells;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = bm::fuzz::bytesOf(data, size).split('\0');
    // A page's pictures: each upload name stays a picture's name inside the upload folder, however
    // the page names it, and a page never gives more than the limit.
    try {
        const bm::Harvest harvest = bm::harvestreferences(QString::fromLatin1(parts.value(0)), QStringLiteral("/pages"),
                                                          QStringLiteral("http://pics.invalid/"));
        if (harvest.pictures.size() > bm::kMaxHarvestedPictures)
            std::abort();
        for (const bm::HarvestedPicture& picture : harvest.pictures)
            if (picture.uploadname.contains(QLatin1Char('/')) || picture.uploadname.contains(QLatin1Char('\\'))
                || !bm::ispixfile(picture.uploadname) || picture.localpath.isEmpty())
                std::abort();
    } catch (const std::runtime_error&) {
        // more pictures than the limit: told to the seller
    }
    // A table read from any text builds into one that reads back cell for cell, and its defaults file
    // loads back the same cells.
    bm::HtmlTable table = bm::readtabledata(QString::fromUtf8(parts.value(1)));
    bm::HtmlTable kept;
    kept.colour = bm::tablecolournames().contains(table.colour) ? table.colour : QStringLiteral("Default");
    size_t at = 0;
    bool third = false;
    for (const auto& cells : table.rows)
        third = third || (!cells[0].isEmpty() && !cells[2].isEmpty());
    for (const auto& cells : table.rows)
        if (!cells[0].isEmpty()) {
            kept.rows[at] = cells;
            if (!third)
                kept.rows[at][2].clear();
            ++at;
        }
    const QString html = bm::htmltabletext(kept);
    if (!html.isEmpty() && !sameCells(bm::readtabledata(html), kept))
        std::abort();
    if (!sameCells(bm::tablefromcsv(bm::tablecsvtext(table)), bm::HtmlTable{table.rows, QStringLiteral("Default")}))
        std::abort();
    bm::tablefromcsv(QString::fromUtf8(parts.value(2)));
    return 0;
}
