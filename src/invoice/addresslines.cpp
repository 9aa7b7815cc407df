#include "invoice/addresslines.h"

#include <QStringList>

namespace bm {
namespace addresslines_detail {

// The trimmed text from the last blank of the line to its end; "" when the line holds no blank.
QString lastWord(const QString& line)
{
    const qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : line.mid(blank).trimmed();
}

} // namespace addresslines_detail

namespace ald = addresslines_detail;

AddressLines splitaddress(const QString& address)
{
    AddressLines out;
    QString text = address;
    text.replace(QChar(0xA0), QLatin1Char(' '));
    text = text.trimmed();
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    if (!text.contains(QLatin1String("\r\n"))) {
        // One line, and no count: readers that walk the lines take such a text as unsplit.
        out.line[0] = text;
        return out;
    }
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        if (out.count == static_cast<int>(out.line.size()))
            break;
        out.line[static_cast<size_t>(out.count++)] = line.trimmed();
    }
    return out;
}

QString shippingcalculatorzip(const QString& address, const QString& notes)
{
    const AddressLines lines = splitaddress(address);
    QString zip = ald::lastWord(lines.line[2]);
    if (zip.isEmpty())
        zip = ald::lastWord(lines.line[3]);
    zip = zip.left(5);
    const QLatin1StringView marker("ZipCode=");
    if (zip.isEmpty() && notes.size() > 9) {
        const qsizetype at = notes.indexOf(marker);
        if (at >= 0)
            zip = notes.mid(at + marker.size(), 5);
    }
    return zip;
}

} // namespace bm
