#pragma once

#include "core/failure.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bm {

// The listing under way: the values several sell-form steps share and the posted record takes.
// `postformat` and `postreserve` live with the listing editor (listingg()), `postvendorid` and
// `poststockid` with the core (g()), `postinginprogress` and `inetresponse` with the web engine
// (webg()), `dialogcancelled` with the core: those are read and written by the subsystems below too.
struct PostingGlobals {
    QString postitemnumber;   // eBay's number of the item just posted; "" when none was read
    QString postquantity;
    QString postprice;
    QString posttitle;
    QString poststore;        // "1" for a store or fixed-price listing
    QString postshipping;
    QString postinsurance;
    QString postpreviewurl;   // eBay's preview of the prepared listing; "" when none
    bool prepostmode = false; // the inventory's pre-posting: the run stops after step 6
    bool postconfirmed = false; // the confirm window's answer
    bool runcancelled = false;  // the last run ended with the seller's stop request set
    // Why the last run's waiting pictures did not reach the picture host; "" when they did or none
    // waited. A batch's run ends there unposted, and the batch names the item at its end.
    QString picturesnotsent;
    // The page in \Troubleshooting a step of the last run from the poster gave up on, for the
    // seller to read what eBay objected to; "" when none did. A batch (the poster hidden) keeps none.
    QString troublepage;
    // What the run must tell the seller, in the order met: a step's error, a record that could not
    // be stored, and, while the poster is shown, the notices of the run (a matching title running,
    // the pictures the host refused, "Posted !"). The Post command shows it at the run's end, and
    // the windows the run opens on its way (the review, the question about unsent pictures) show
    // what was met before them first; a batch hands it on at its end.
    std::vector<Failure> told;
};
PostingGlobals& postingg();
// Back to the starting values (tests, and after an unexpected error in a run).
void resetPostingGlobals();

// Whether the poster window is loaded and shown: a hidden poster is a batch run, which shows no
// confirm window, no trouble page and none of the steps' boxes.
bool postervisible();
// Writes a step's text into panel 2 of the poster's status bar while the poster is shown.
void posterstatus(const QString& text);

// The seller's review of eBay's preview of the prepared listing, saved at `page`: true posts it.
using PostReview = std::function<bool(const QString& page)>;
// The seller at the poster, after the upload failed: true posts the item without the pictures named
// (the host does not have them).
using UnsentPicturesAsk = std::function<bool(const QStringList& unsent)>;
// The currency of a listing on the Canadian site, asked the first time one is posted there (the
// answer is kept in postcurrency): "1" U.S. dollars, "2" Canadian dollars. Without one the listing
// goes in U.S. dollars.
using PostCurrencyAsk = std::function<QString()>;

// The poster's Post once the seller chose to post: signs in and posts the listing in the poster,
// `review` asked before the listing goes live, `askUnsent` when pictures did not reach the host,
// `askCurrency` when the Canadian site needs a currency. A step that gave up leaves its page in
// `troublepage`; what the seller must be told is in `told`.
void postfromposter(const PostReview& review, const UnsentPicturesAsk& askUnsent, const PostCurrencyAsk& askCurrency);
// The scheduled start of the poster's listing forgotten, and the seller's stop request: the Post
// command is over.
void forgetpostschedule();

// Signs in to eBay as the seller for a posting run; false (the seller was told) when that failed,
// whatever the failure.
bool ebaysignedin();
// Runs the sell-form conversation for the listing in the poster grid. True when the item was
// posted, or was left prepared with `prepostsessionid` set (pre-post mode, or the seller at the
// poster did not confirm it in `review`; without one it is left prepared); false when a step failed, the run was cancelled or an error occurred.
// Waiting pictures are sent first; when one does not arrive, the seller at the poster is asked
// (`askUnsent`) whether to post without it (the listing then refers to none that is not on the
// host), and a batch (the poster hidden, no asker) posts nothing, `picturesnotsent` saying why. A
// batch's submission whose answer was never read answers false with `prepostsessionid` set: the
// item waits pre-posted. Step 2 asks `askCurrency` for a listing on the Canadian site while no currency
// is kept.
bool postauction(const PostReview& review = {}, const UnsentPicturesAsk& askUnsent = {},
                 const PostCurrencyAsk& askCurrency = {});
// The posting values the inventory's batch posting needs before each item, from the poster grid.
void getpostitemvalues();
// The text without the "javafilter" strings of the eBay variables table; the argument changes too.
QString applyjavafilter(QString& text);
// After a successful step 7: the scheduled start or the new item number out of `inetresponse`, and
// for a number the running sale recorded in "Current & Recent". False when that record could not be
// stored: its failure in `told` says the item was posted, and no "Posted !" is told after it.
bool scheduledpostresult();
// Adds the item just posted to "Current & Recent" as a running sale and saves that folder. False
// when the record could not be stored: what the seller must be told is in `told`, saying that the
// item was posted (a folder the store refused, followed by "<title> Posted !").
bool addpostedrecord();

// While one lives, addpostedrecord adds each record to "Current & Recent" without saving the
// folder: a batch from the inventory saves it once, at its end, with the inventory's marks, instead
// of rewriting the whole folder for every item it posts. Meanwhile the journal of listed items
// (listedjournal.h) holds each record from the moment eBay's confirmation is read, and the next
// start puts a record a crash left unsaved into the folder.
class PostedRecordsSavedAtEnd
{
public:
    PostedRecordsSavedAtEnd();
    ~PostedRecordsSavedAtEnd();
    PostedRecordsSavedAtEnd(const PostedRecordsSavedAtEnd&) = delete;
    PostedRecordsSavedAtEnd& operator=(const PostedRecordsSavedAtEnd&) = delete;

    // Whether an item's record met a save the disk refused (the folder shown before "Current &
    // Recent"), told with that item: the batch's own saves at its end meet the same disk. A failure
    // an item met again is told only with the first item.
    bool recordSaveRefused() const;
};

// Whether a running item of "Current & Recent" carries this title (letter case ignored).
bool titlealreadyrunning(const QString& title);

} // namespace bm
