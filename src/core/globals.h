#pragma once

#include "core/version.h"
#include "platform/twips.h"

#include <QString>

namespace bm {

// The program's shared state, under the names the whole program uses. Settings of config.cfg live
// in Settings (core/settings.h); everything else that several subsystems share lives here.
struct Globals {
    QString apppath;                 // the application folder, without a trailing slash
    QString programversion = kProgramVersion.toString();
    QString currentfolderkey = QStringLiteral("ST-Current & Recent");
    bool bulkupdating = false;
    bool busy = false;
    bool dialogcancelled = false;
    int questionanswer = 0;          // 1 yes, 2 no, 3 help
    QString calendardate;            // "mmm-dd-yyyy": the date handed to the calendar and the date picked
    QString selleraddress;           // the seller's name and return address, lines joined by CR LF
    bool configloaded = false;
    QString configversion;
    bool autorefreshon = false;
    bool inetdone = true;
    QString viewmode;
    bool pageloaded = false;         // set by the browser pane's page-complete event
    Twips splitposition;             // where the split view divides the record grid from the browser
    int ebayhouroffset = 0;
    int sortorder = 2;               // 1 ascending, 2 descending: the next header sort
    int groupsortorder = 1;          // the end-state group sort turns it over (2 becomes 1, else 2) before sorting
    // The <LISTOFITEMS> line of form letters, from \Config\_listofitems.cfg.
    QString listofitemsline = QStringLiteral("<QTY> <ITEMNUMBER> <DESCRIPTION> <SUBTOTAL> <LINK>");
    int listofitemsdesclen = 45;     // characters of an item's description; never below 30
    QString savedviewmode;           // the view mode kept while auto-refresh or a long web operation runs
    // The inventory link (Vendor ID, Stock ID) of the item whose rows a sale's new rows replace.
    QString postvendorid;
    QString poststockid;
    // A status folder file failed to load in this run: the day's copy to \Safe is not made over
    // the good copies with what may be a damaged file.
    bool folderloadfailed = false;
};

Globals& g();
// Puts every global back to its starting value (tests, and a fresh start-up).
void resetGlobals();

} // namespace bm
