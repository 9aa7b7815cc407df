#pragma once

#include <QString>

namespace bm {

// The folder tree's click on a month node of the archive: the month shown in the record grid's
// place (loadArchiveMonth, archivetree.h), or why it could not be.
void openarchive(const QString& year, const QString& nodeKey);

} // namespace bm
