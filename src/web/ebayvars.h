#pragma once

#include "platform/grid.h"

#include <QString>
#include <QStringList>

namespace bm {

// The eBay variables table: every eBay address, form template and page marker, looked up by key.
// Column 0 holds the key (a key may have several rows), columns 1 to 5 its values; the first row is
// never looked up. The table is \Config\ebayvars3.dat, replaced only by a whole new download.
Grid& ebayvarsgrid();
void clearebayvars();
QString ebayvarsPath();

// Loads \Config\ebayvars3.dat when it exists; a file that cannot be read is deleted so that the
// next lookup downloads a fresh one.
void loadebayvars();

// One cell of the key's first row (key letter case ignored, whole cell). A missing table or key
// forces a download; when that does not help, the seller is told and a fixed text that leads
// nowhere comes back ("asdasdasdadadasd" without a table, "asasdasd" without the key).
QString getebayvar(const QString& key, int col);
// Appends columns 1 to 4 of every row of the key to `list` and answers how many entries it appended
// (4 per row); 0 when the key is missing or has more than 25 rows.
int getebayvarlist(QStringList& list, const QString& key);

// True when a new ebayvars3.dat must be downloaded (asks the vendor's stamp /needvars.cfg).
bool checkebayvarsupdate();
// Downloads and installs a new table when the vendor has one. False when none could be had: with a
// table installed the program goes on with it; without one it saves and ends (webhooks).
bool downloadebayvars();

// The address moved to the UK site while a listing operation posts to it.
QString sitefix(const QString& url);

} // namespace bm
