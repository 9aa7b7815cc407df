#pragma once

#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace bm {

// The eBay variables table: every eBay address, form template and page marker, looked up by key.
// Column 0 holds the key (a key may have several rows), columns 1 to 5 its values; the first row is
// never looked up. The table is \Config\ebayvars3.dat, replaced only by a whole new download.
Grid& ebayvarsgrid();
void clearebayvars();
QString ebayvarsPath();

// Raised by a lookup that cannot give its value: the table is missing or lacks the key even after
// one forced download, the seller has been told once ("Variable Not Found", "Critical File
// Missing"), or the program is ending. The web operation that asked stops there and the program
// goes on: every web operation catches it before any general failure handler of its own, so that no
// further lookup repeats the downloads, messages and help pages.
class EbayVarsStop : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Loads \Config\ebayvars3.dat; without a file the table is empty. A file that cannot be loaded is
// kept aside as a damaged file (never deleted) and the table keeps what it held, so that a lookup
// still works while the vendor cannot be reached.
void loadebayvars();

// One cell of the key's first row (key letter case ignored, whole cell). A missing table or key
// forces one download at most; when that does not help, the seller is told and EbayVarsStop is
// raised.
QString getebayvar(const QString& key, int col);
// The same cell in the table as it is kept, "" when the table or the key is missing: for a step
// that works offline and can do without the value. Downloads nothing and tells the seller nothing.
QString keptebayvar(const QString& key, int col);
// Appends columns 1 to 4 of every row of the key to `list` and answers how many entries it appended
// (4 per row); 0 when the key has more than 25 rows. A missing table or key: as getebayvar.
int getebayvarlist(QStringList& list, const QString& key);

// True when a new ebayvars3.dat must be downloaded (asks the vendor's stamp /needvars.cfg).
bool checkebayvarsupdate();
// Downloads and installs a new table when the vendor has one. False when none could be had: with a
// table installed the program goes on with it; without one it saves and ends (webhooks).
bool downloadebayvars();

// A table for a step that can do without one (the tip of the day at start-up): true when one is
// installed, or could be downloaded and installed now. Tells the seller nothing and never ends the
// program; the stamp stays as it is, so the next sign-in still brings the table up to date.
bool tryinstallebayvars();

// The address moved to the UK site while a listing operation posts to it.
QString sitefix(const QString& url);

} // namespace bm
