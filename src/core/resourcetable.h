#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace bm {

// The rows of a tab-separated table built into the program (":/core/..."). Empty lines and lines
// starting with '#' are comments; every other line must hold exactly `columns` cells. Throws
// std::runtime_error naming `what` when the resource is missing or a line holds another number of
// cells: such a table is a fault of the build, not of the seller's files.
std::vector<QStringList> readResourceTable(const QString& resource, int columns, const QString& what);

} // namespace bm
