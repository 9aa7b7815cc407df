#pragma once

#include <QString>

namespace bm {

// The listing editor's shared state, under the names the program uses; the inventory and the
// listing publication, which sit above the listing editor, read and write it too.
struct ListingGlobals {
    // The poster's listing type: "Regular", "Store", "Fixed Price", or "" while none is chosen (and
    // after the poster window closes).
    QString auctiontype;
    QString postformat;      // the listing format of the item to be posted
    QString postreserve;     // the reserve price of the listing loaded for posting
    // The listing file the poster's listing was opened from or last saved to; "" for a new listing.
    // A save writes over no other file: two titles can name one file.
    QString listingfile;
    int postgridtoprow = 0;  // the poster grid's top row after the seller's last scroll
    // The item-specifics file (with ".dat") chosen for the listing's category; "" when it has none.
    QString itemspecsfile;
    // Lines 1 and 2 of \Post\Config\post.cfg, read and written back; nothing depends on them.
    bool postcfgflag1 = false;
    bool postcfgflag2 = false;
    QString edittitle;
    // The sell-form session of a pre-posted listing; emptied whenever the listing is edited.
    QString prepostsessionid;
    // The inventory row whose listing the poster holds; 0 for a listing tied to no inventory row.
    int editinventoryrow = 0;
    // The category the category selector hands back: its path of names joined by "\", "|" and its
    // number; "" when the seller chose none.
    QString chosencategory;
    // The advanced-shipping dialog's hand-over: the item quantity of the listing (above 1 the
    // additional-item charges are needed) and the fragment it opens on; both empty between uses.
    int advshipqty = 0;
    QString advshipfields;
    // Set by the return-policy dialog's "No Returns", cleared by its other buttons.
    bool noreturns = false;
    // The "Scheduled Post" dialog's start day ("yyyy-mm-dd") and time ("hh:mm:ss"); "" when the
    // listing is not scheduled.
    QString schedstartday;
    QString schedstarttime;
    // The "Post Preview Options" choice: 1 preview locally, 2 post to eBay and preview, 0 cancelled.
    int previewchoice = 0;
};

ListingGlobals& listingg();
// Back to the starting values (tests, and a fresh start-up).
void resetListingGlobals();

} // namespace bm
