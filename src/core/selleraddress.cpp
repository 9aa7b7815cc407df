#include "core/selleraddress.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"

#include <QFileInfo>

namespace bm {

namespace selleraddress_detail {

QString selleraddresspath()
{
    return g().apppath + QStringLiteral("/Config/SellerAddress.cfg");
}

} // namespace selleraddress_detail

namespace sad = selleraddress_detail;

std::optional<Failure> loadselleraddress()
{
    Globals& gl = g();
    gl.selleraddress.clear();
    const QString path = sad::selleraddresspath();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    try {
        QString text = decodeUtf8OrWindows1252(readWholeFile(path));
        // The line break the save adds after the address; a line break of the address itself stays.
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        gl.selleraddress = text;
    } catch (const TableFileError& e) {
        // Kept aside rather than deleted: the seller may still copy the address out of it, and the
        // next start neither reads it again nor finds the address gone without a word.
        keepDamagedFileAside(path);
        return Failure::inErrorBox(53, e.message(), QStringLiteral("Error Loading Seller Address. Address Deleted"));
    }
    return std::nullopt;
}

std::optional<Failure> saveselleraddress()
{
    try {
        writeFileAtomically(sad::selleraddresspath(), (g().selleraddress + QStringLiteral("\r\n")).toUtf8());
    } catch (const TableFileError& e) {
        return Failure::inErrorBox(75, e.message(), QStringLiteral("Error Saving Seller Address"));
    }
    return std::nullopt;
}

} // namespace bm
