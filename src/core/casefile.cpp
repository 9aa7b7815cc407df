#include "core/casefile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace bm {

namespace casefile_detail {

// The entry of `folder` spelt `name` ignoring letter case; `name` itself when it exists as
// spelt or nothing matches.
QString matchEntry(const QString& folder, const QString& name)
{
    if (QFileInfo::exists(folder + QLatin1Char('/') + name))
        return name;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

} // namespace casefile_detail

QString casefile(const QString& base, const QString& relative)
{
    QString path = base;
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        path += QLatin1Char('/') + casefile_detail::matchEntry(path, part);
    return path;
}

} // namespace bm
