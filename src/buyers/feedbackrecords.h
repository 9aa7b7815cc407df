#pragma once

#include "platform/grid.h"

#include <QList>
#include <QString>

#include <optional>

namespace bm {

// One feedback entry a download read: the rows of the "Feedback Data" grid, by their cells.
struct FeedbackEntry {
    QString itemnumber;
    QString userid;
    QString type;      // "Positive", "Neutral" or "Negative"
    QString rating;
    QString comment;   // as shown (proper case)
    QString date;
    QString rl;        // "Rcvd" (the buyer's feedback for the seller) or "Left" (the seller's)
};

// The record cell value of a feedback type: "3" Positive, "2" Neutral, "1" Negative, "" other.
// The type words "positive", "neutral", "negative" that feedback is left with read alike.
QString feedbackstate(const QString& type);

// \Feedback\<key>.dat: 140-byte records of feedback received (user ID 40, item number 20, comment
// 80; each left-aligned, blank-padded and cut at its width), numbered from 1, only ever appended.
// The key is the first two characters of the safe file name of the user ID padded to 40 and
// followed by "xx" ("bob" bo.dat, "a" a_.dat, "" xx.dat).
inline constexpr int kFeedbackRecordLength = 140;
QString feedbackrecordpath(const QString& userid);
QByteArray feedbackrecordbytes(const QString& userid, const QString& itemnumber, const QString& comment);
// Appends the record unless the buyer's file holds one of the same user ID and item number (as
// stored, letter case kept; a record an earlier version wrote in UTF-8, cut at the field's bytes,
// is the same record). Answers whether it wrote one; throws RecordFileError.
bool savefeedbackrecord(const QString& userid, const QString& itemnumber, const QString& comment);
// The stored user ID and comment of a buyer's feedback on an item (the newest record of both);
// nothing without. Throws RecordFileError for a file that cannot be read.
struct StoredFeedback {
    QString userid;
    QString comment;
};
std::optional<StoredFeedback> storedfeedback(const QString& userid, const QString& itemnumber);

// Marks the folder's records with the entries: per entry the first record whose "Item #" equals
// its item number (letter case ignored) and whose "UserID" equals its user ID exactly gets the
// entry's state in "FRS" (received) or "FGS" (left). Answers how many cells changed.
int applyfeedbacktofolder(Grid& folder, const QList<FeedbackEntry>& entries);

} // namespace bm
