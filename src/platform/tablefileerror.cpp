/*
 * Words a table file's failure twice: what() carries the file name as given and the detail,
 * message() a sentence chosen by kind.
 */
#include "platform/tablefileerror.h"

#include <QFileInfo>

namespace bm {

TableFileError::TableFileError(Kind kind, const QString& fileName, const QString& detail)
    : std::runtime_error((fileName + QStringLiteral(": ") + detail).toStdString())
    , m_kind(kind)
    , m_fileName(fileName)
    , m_detail(detail)
{
}

QString TableFileError::message() const
{
    // Drops the folders: "/a/b.txt" is shown as "b.txt".
    const QString name = QFileInfo(m_fileName).fileName();
    switch (m_kind) {
    case Kind::Damaged:
        // Both texts go in at one pass, so a "%2" inside a file name stays as it is.
        return QStringLiteral("The file %1 is damaged: %2.").arg(name, m_detail);
    case Kind::Unreadable:
        return QStringLiteral("The file %1 could not be read: %2.").arg(name, m_detail);
    case Kind::Unwritable:
        break;
    }
    return QStringLiteral("The file %1 could not be saved: %2.").arg(name, m_detail);
}

} // namespace bm
