/*
 * Reads and writes the saved size of the invoice window as two lines of text, width before height.
 * Loading passes the file's bytes through the parser, which accepts a size only when both lengths
 * are in range, so a caller gets a complete size or none. Saving formats the two lengths and
 * replaces the file in one step.
 */
#include "invoice/invoicescreen.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFile>
#include <QStringList>

namespace bm {
namespace invoicescreen_detail {

constexpr std::int64_t kLargest = 1000000;

std::optional<Twips> lengthOf(const QString& line)
{
    // The range is tested after rounding, so "6000.4" gives 6000 while "0.2" rounds to 0 and is
    // refused. The upper bound also keeps the cast to int from losing anything.
    const std::optional<DecimalNumber> number = wholeDecimal(line, NumberRule::Scientific);
    const std::optional<std::int64_t> twips = number ? number->rounded() : std::nullopt;
    if (!twips || *twips < 1 || *twips > kLargest)
        return std::nullopt;
    return Twips(static_cast<int>(*twips));
}

} // namespace invoicescreen_detail

namespace isd = invoicescreen_detail;

QString invoicescreenpath()
{
    return g().apppath + QStringLiteral("/Config/Invoice_Screen.cfg");
}

std::optional<InvoiceWindowSize> parseinvoicescreencfg(const QByteArray& bytes)
{
    // Splitting at the line feed leaves the carriage return that invoicescreencfgbytes writes on
    // the end of each line; it counts as a blank around the number. Lines after the second are
    // ignored.
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return std::nullopt;
    const std::optional<Twips> width = isd::lengthOf(lines[0]);
    const std::optional<Twips> height = isd::lengthOf(lines[1]);
    if (!width || !height)
        return std::nullopt;
    return InvoiceWindowSize{*width, *height};
}

QByteArray invoicescreencfgbytes(const InvoiceWindowSize& size)
{
    return QByteArray::number(size.width.count()) + "\r\n" + QByteArray::number(size.height.count()) + "\r\n";
}

std::optional<InvoiceWindowSize> loadinvoicescreensize()
{
    const QString path = invoicescreenpath();
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;   // unreadable now, not damaged: left for the next time
    const std::optional<InvoiceWindowSize> size = parseinvoicescreencfg(file.readAll());
    // Closed first, so the file is no longer held open when keepDamagedFileAside works on the same
    // path.
    file.close();
    if (!size)
        keepDamagedFileAside(path);
    return size;
}

void saveinvoicescreensize(const InvoiceWindowSize& size)
{
    try {
        writeFileAtomically(invoicescreenpath(), invoicescreencfgbytes(size));
    } catch (const TableFileError&) {
        // The window opens at the size saved before.
    }
}

} // namespace bm
