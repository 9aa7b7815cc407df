/*
 * Reads and writes lists of field names as text files and moves names between the two lists of a
 * chooser. File errors leave here as FieldLayoutError, so callers need not know the table file's
 * own error type. FieldChoice works on plain indexes: one out of range changes nothing, and the
 * answered index lets the caller keep the moved entry selected.
 */
#include "reports/fieldlayout.h"

#include "platform/tablefile.h"

#include <QFile>
#include <QFileInfo>

namespace bm {

FieldLayoutError::FieldLayoutError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

std::optional<QStringList> readfieldlayout(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QByteArray bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const TableFileError& e) {
        throw FieldLayoutError(e.message());
    }
    QString text = QString::fromUtf8(bytes);
    // Files ended by LF alone read the same as those ended by CR LF. Empty lines inside the file
    // are kept for the caller to judge.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line end of the last line closes it; it starts no empty line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writefieldlayout(const QString& path, const QStringList& fields)
{
    QByteArray bytes;
    for (const QString& f : fields)
        bytes += f.toUtf8() + "\r\n";
    try {
        writeFileAtomically(path, bytes);
    } catch (const TableFileError& e) {
        throw FieldLayoutError(e.message());
    }
}

void FieldChoice::choose(const QStringList& names, const QString& stays)
{
    for (const QString& name : names) {
        chosen.append(name);
        // A name missing from the available list is still chosen, so a stored layout keeps names
        // the chooser does not offer.
        if (stays.isEmpty() || name != stays) {
            const qsizetype at = available.indexOf(name);
            if (at >= 0)
                available.removeAt(at);
        }
    }
}

int FieldChoice::add(int index, const QString& stays)
{
    if (index < 0 || index >= available.size())
        return -1;
    const QString name = available[index];
    chosen.append(name);
    if (stays.isEmpty() || name != stays)
        available.removeAt(index);
    return static_cast<int>(chosen.size()) - 1;
}

void FieldChoice::remove(int index, const QString& stays)
{
    if (index < 0 || index >= chosen.size())
        return;
    const QString name = chosen.takeAt(index);
    // `stays` never left the available list, so putting it back would list it twice.
    if (stays.isEmpty() || name != stays)
        available.append(name);
}

int FieldChoice::moveUp(int index)
{
    if (index <= 0 || index >= chosen.size())
        return index;
    chosen.swapItemsAt(index, index - 1);
    return index - 1;
}

int FieldChoice::moveDown(int index)
{
    // The last entry cannot move down; in an empty list size() - 1 is -1, so index 0 is refused
    // too.
    if (index < 0 || index >= chosen.size() - 1)
        return index;
    chosen.swapItemsAt(index, index + 1);
    return index + 1;
}

} // namespace bm
