#pragma once

#include <QString>

#include <stdexcept>

namespace bm {

// A table file that cannot be read or written. kind tells a damaged file (not a table file,
// truncated, foreign) from a file that could not be opened or written at all.
class TableFileError : public std::runtime_error
{
public:
    enum class Kind { Damaged, Unreadable, Unwritable };
    TableFileError(Kind kind, const QString& fileName, const QString& detail);

    Kind kind() const { return m_kind; }
    const QString& fileName() const { return m_fileName; }
    const QString& detail() const { return m_detail; }
    // One sentence for the seller, naming the file.
    QString message() const;

private:
    Kind m_kind;
    QString m_fileName;
    QString m_detail;
};

} // namespace bm
