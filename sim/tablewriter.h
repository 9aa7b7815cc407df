#pragma once

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace bm::sim {

// The table-file layout the vendor serves its eBay variables table in, written by the simulator
// itself (it shares no code with the program that reads it):
//   BMTABLE <tab> 1 <tab> <rows> <tab> <cols> LF
//   one line per row: every cell of the row, separated by tabs, in UTF-8; inside a cell a backslash,
//   tab, line feed and carriage return are written "\\", "\t", "\n" and "\r"
//   END LF
// Rows shorter than the longest one are filled with empty cells; the table has no check boxes.
QByteArray tableFileBytes(const std::vector<QStringList>& rows);

} // namespace bm::sim
