#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// The web engine's shared state that is not a config.cfg setting. One thread reads and writes it.
struct WebGlobals {
    QString inetresponse;            // reply text of the current POST on Inet9
    QString ebayclock;               // "mmm-dd-yyyy hh:mm:ss": the computer's time moved to eBay time
    int dateparsehouroffset = 0;     // hours parseebaydate adds to every date it reads
    int siteoffsethours = 0;         // hours between the selected site's time and eBay time
    bool siteoffsetchecked = false;  // the last clock check read eBay's time page and set the offsets
    QString siteoffsetserver;        // the site (ebayserver) whose offset that check set
    bool postinginprogress = false;  // a listing operation runs (sitefix moves addresses to the UK site)
    bool feesstop = false;           // the fee download was asked to stop
    bool feesbusy = false;           // the fee download runs
    bool feedbackidle = true;        // no feedback download runs
    // Why the last feedback download did not end done (the page it could not read, the folder it
    // could not apply to), empty when it did: the refresh that ran it must not end as done.
    QString feedbackproblem;
    bool programending = false;      // the program was told to end; web steps stop quietly
    QString ebaypass;                // eBay's pass value ("[PASS]"); "problem" after a failed fetch
    long auctionsprocessed = 0;      // seller-list rows merged in this refresh
    QString sellerrating;            // the seller's own feedback score (status bar panel 4), read by each refresh
    bool manualadding = false;       // items are being added by hand: new winner rows go to the top
    // What the last refresh during auto-refresh told on the status line because it did not finish
    // ("Refresh Incomplete: ..."); the countdown shows it beside itself until a refresh ends well.
    QString refreshproblem;
    // The pages of items the running command could not read (web/pagereads.h): what to tell the
    // seller, the items concerned, and the kinds of page that did not answer within the time-out.
    QStringList unreadpages;
    QStringList unreaditems;
    unsigned silentpagekinds = 0;
    // Domain names sitefix swaps while listing to the UK site.
    QString ebayusdomain = QStringLiteral("ebay.com");
    QString ebayukdomain = QStringLiteral("ebay.co.uk");
};

WebGlobals& webg();
// Back to the starting values; also forgets the secrets registered for masking and empties the
// eBay variables table.
void resetWebGlobals();
// Every message box and status text is masked (maskSecrets) before it is shown (platform/dialogs.h).
void installsecretmasking();

// The eBay clock from bm::clock() and the hour offset to eBay time, as "mmm-dd-yyyy hh:mm:ss";
// also stored in webg().ebayclock.
QString updateebayclock();

// Values that must never reach a file or a log: the stored eBay and PayPal passwords always, and what
// callers register, such as the session pass they fill into [PASS].
void registerSecret(const QString& value);
// A value that signs in to eBay like the password (the pass): a secret that goes, like the eBay and
// PayPal passwords, only to the hosts of the credential list (credentialhostallowed).
void registerCredential(const QString& value);
// True when the text carries the eBay or PayPal password or a registered credential, in any of the
// spellings carriesSecret knows.
bool carriesCredential(const QString& text);

// The text with every secret replaced by asterisks, in every spelling the program or a page produces:
// as typed, urlencode'd or percent-encoded (either hex case), form-encoded with "+", HTML-escaped,
// and its UTF-8 bytes read as Windows-1252.
QString maskSecrets(const QString& text);
// True when the text carries one of the secrets in any of those spellings, or once every percent-
// escape in it is decoded (with or without "+" as a space), as the server reading it would.
bool carriesSecret(const QString& text);

} // namespace bm
