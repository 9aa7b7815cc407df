#pragma once

#include "buyers/feedbackrecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

// The feedback download's work: eBay's feedback page read into entries, the entry an earlier
// download took in first, and the entries applied to the folders and the feedback record files.

enum class FeedbackMode { Received, Left };
QString feedbackmodeword(FeedbackMode mode);   // "Rcvd" or "Left", the rows' "R/L"

// The raw text of each entry of a normalised feedback page, in page order, cut with the marker
// groups of one key (four markers a group, as getebayvarlist lists them; per entry the first group
// whose four markers are all found wins). Each cut goes on after the end of the text it cut; when
// that end does not lie beyond where the cut started (markers that match nothing at all), the
// cutting stops, so a malformed page can never make it go round.
QStringList cutfeedbackentries(const QString& page, const QStringList& groups);

// One entry's fields, cut with the "fb_" keys: a type that reads neither "POS" nor "NEU" (in any
// case) is "Negative"; the comment in proper case; user ID and item number trimmed.
FeedbackEntry readfeedbackentry(const QString& entry, FeedbackMode mode);

// The entry that an earlier received download took in first (\Feedback\lastfb.txt: user ID, item
// number, date, comment, a line each). The user ID and item number alone do not tell entries apart:
// an entry names no item once the item is gone from eBay, and a buyer can leave feedback for two
// sales of one listing.
struct RememberedFeedback {
    QString userid;
    QString itemnumber;
    QString date;
    QString comment;
    // False for a file of the user ID and item number alone, as earlier versions wrote it: only those
    // two are compared then.
    bool whole = true;
    bool operator==(const RememberedFeedback&) const = default;
    bool names(const FeedbackEntry& entry) const;
};
RememberedFeedback rememberedfeedbackof(const FeedbackEntry& entry);
QString lastfeedbackpath();
// Nothing without the file; throws TableFileError when it cannot be read.
std::optional<RememberedFeedback> readlastfeedback();
// Throws TableFileError.
void savelastfeedback(const RememberedFeedback& remembered);

// The entries of a page to take in: all of them for feedback left; for feedback received those
// above the remembered one (the remembered entry itself ends the reading and is not taken).
QList<FeedbackEntry> takefeedbackentries(const QString& page, FeedbackMode mode, const RememberedFeedback& remembered);

// Applies the entries to the feedback record files (received ones) and to every folder of `keys`:
// each folder loaded, marked and saved when it changed. Answers the folder that could not be read
// or written, empty when all were.
QString applyfeedback(const QList<FeedbackEntry>& entries, const QStringList& keys);

} // namespace bm
