#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace bm {

// The blocked-bidder list: a grid of "UserID", "Date Added" ("mmm-dd-yyyy", a date column) and
// "Reason", row 0 its header and keys, kept in \Data\_blockedbidders.dat.
QString blockedbidderspath();
// The grid set up and loaded from the file (a missing file is an empty list), oldest entry first.
// A file that cannot be read leaves the list empty and refused for saving; its failure is answered
// ("Error Loading Blocked Bidders") for the window to show.
std::optional<Failure> initblockedgrid(Grid& list);
// Writes the list whole; nothing while it was never set up or could not be read (nor is such a
// list sent to eBay). Throws TableFileError.
void saveblockedbidders(const Grid& list);
// The same for the window (its Submit before it asks, after the send, its Close): the failure
// answered ("Error Saving Blocked Bidders"), and the submit goes on. The list refused again as it
// was refused last (no row changed in it, only sorted maybe, and the same reason given) answers
// nothing: told once.
std::optional<Failure> keepBlockedBidders(Grid& list);
// Whether the list was set up from a file it may write back.
bool blockedlistsavable(const Grid& list);

// Adds a user ID cut from eBay's page (cleaned as page text) with today's date, unless blank or
// listed already exactly as it is. Answers whether it added one.
bool addblockeduser(Grid& list, const QString& userid);
// The seller's answer to "Add User": lower-cased, parted at commas, each piece as typed (a leading
// blank stays) added with today's date unless blank or listed in any letter case. Answers the rows
// added.
int addtypedusers(Grid& list, const QString& answer);
// The selected entries removed (rows from 1).
void removeselectedusers(Grid& list);

// The text eBay takes: every "UserID" in row order, each followed by a comma; "" for none.
QString blockedlisttext(const Grid& list);
// The user IDs of the text eBay's page holds: parted at commas, trimmed of blanks, line breaks
// and tabs, empty pieces dropped.
QStringList blockedlistusers(const QString& text);

// What "&Blocked Bidder List" puts on the clipboard before the window opens: the "UserID" of every
// selected record (rows from 1), each once (letter case ignored), joined by commas. Nothing with
// no ID selected (the clipboard keeps its text); `clipboard` longer than 50 characters is emptied
// first, so "Add User" never offers something else copied long ago.
std::optional<QString> blockedclipboardtext(const QStringList& selectedids, const QString& clipboard);

// The conversations with eBay, once the window has asked (buyers/ui/blockedbidderform.h). Each
// signs in and stops on a failed sign-in, a page that could not be read or lacks the list; only a
// whole run says it ran through. `told` is what the window shows after the run, in order.
struct BlockedRun {
    enum Ending { Cancelled, SignInFailed, PageFailed, Done };
    Ending ending = Done;
    std::vector<Failure> told;
};
// Adds eBay's blocked bidders to the list and saves it, then the settings (whether it was
// downloaded); `shown` says "Blocked Bidder List Refreshed" at the end. A list the disk refuses is
// told once, as the download's failure: neither the settings' save after it nor the window's
// keepBlockedBidders with the same list tells it again.
BlockedRun downloadblockedbidders(Grid& list, bool shown);
// Why a list cannot be sent at all (its file could not be read: sent, it would wipe eBay's list of
// the bidders only the file holds); nothing when it can. Asked before the questions.
std::optional<Failure> blockedSendRefusal(const Grid& list);
// Replaces eBay's list with this one (the seller confirmed twice), then saves the list.
BlockedRun sendblockedbidders(Grid& list);

} // namespace bm
