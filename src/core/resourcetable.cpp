/*
 * Turns a tab-separated resource into rows of cells, reading it line by line as UTF-8 and stopping
 * with an exception at the first line of the wrong width.
 */
#include "core/resourcetable.h"

#include <QFile>

#include <stdexcept>

namespace bm {

std::vector<QStringList> readResourceTable(const QString& resource, int columns, const QString& what)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the " + what.toStdString() + " is missing from the program");
    std::vector<QStringList> rows;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // Strips CR as well as LF but leaves tabs, so a row whose last cell is empty still splits
        // into its full number of cells.
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() != columns)
            throw std::runtime_error("the " + what.toStdString() + " has a broken line: " + line.toStdString());
        rows.push_back(std::move(cells));
    }
    return rows;
}

} // namespace bm
