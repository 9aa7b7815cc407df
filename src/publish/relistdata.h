#pragma once

#include "platform/grid.h"

#include <QString>

namespace bm {

// The relist data: per item relisted or re-posted, its new eBay number with the old record's item
// number (empty for a re-post), inventory links, reserve and title, kept in \Data\relistdata.dat
// until a refresh brings the new item into "Current & Recent" and the new record takes them over.
// Row 0 holds the keys "Item #", "Vendor ID", "Old Item #", "Stock ID", "Reserve", "Title"; the
// file exists only while a data row waits. Meanwhile the already-up check counts the titles as up.

Grid& relistgrid();
QString relistdatafile();
// The key row, then the file loaded: a damaged file (its first cell not "Item #") is deleted and
// the table left empty; a file of an earlier version gains the columns it lacks ("Reserve",
// "Title").
void initrelistgrid();
void loadrelistdata();
// The table written whole, or the file deleted when no data row is left. Quiet on failure: the rows
// stay in memory and the next change saves them again. Answers whether the file is as the table.
bool saverelistdata();
// One row appended and saved; an empty new number adds nothing.
void addrelistdata(const QString& newitem, const QString& olditem, const QString& vendorid, const QString& stockid,
                   const QString& reserve, const QString& title);
// The same row appended without a save, unless a row for the new number is there already.
void appendrelistdata(const QString& newitem, const QString& olditem, const QString& vendorid, const QString& stockid,
                      const QString& reserve, const QString& title);
// After a refresh of "Current & Recent": each waiting row whose new item is now a record there gives
// it the old record's "Vendor ID", "Stock ID" and "Reserve Amount" (and "Relist of #" with the old
// number as "Status" for a relisted item), and leaves the table. Rows not found wait for a later
// refresh. Another shown folder changes nothing.
void applyrelistdata();

} // namespace bm
