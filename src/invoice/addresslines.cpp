#include "invoice/addresslines.h"

#include "core/helpers.h"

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
    text = trimBlanks(text);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    // Only CR LF parts lines: a lone CR or LF stays inside its line. One or two line ends after the
    // last line add no line; a third (an empty line the seller typed) does.
    QStringView rest = text;
    const auto last = static_cast<int>(out.line.size());
    for (int n = 0; n < last; ++n) {
        const qsizetype end = rest.indexOf(QLatin1String("\r\n"));
        out.count = n + 1;
        if (end < 0) {
            out.line[static_cast<size_t>(n)] = rest.toString();
            break;
        }
        out.line[static_cast<size_t>(n)] = rest.left(end).toString();
        rest = rest.mid(end + 2);
        if (trimBlanks(rest.toString()).isEmpty() || rest == QLatin1String("\r\n"))
            break;
    }
    for (QString& line : out.line)
        line = trimBlanks(line);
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
