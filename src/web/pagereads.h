#pragma once

#include "core/failure.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

// The pages of items that the running command (a refresh, a refresh of selected items, items added
// by number) asked eBay for and could not read. An item with such a page keeps what that page would
// have changed (a sale's charges stay as they were, a row is not written), is taken off the Ended
// list so that the next refresh reads it again, and the command ends telling the seller which pages
// were not read instead of ending as if it had read everything.
//
// A kind of page that once did not answer within the request time-out is not asked again during the
// command: a site that stopped answering costs one time-out, not one (or two) per item. What it
// would have been asked counts as unread.
// UnlistedTransaction: the checkout of a sale the page listed without its transaction id, which
// cannot be asked for at all.
// WinnersNotListed: an ended lot with bids whose winners table lists nobody yet (eBay lists them late);
// WinnersPartlyListed: one that lists some of its winners and not yet the others.
enum class ItemPageKind {
    ItemPage,
    BidHistory,
    Checkout,
    PrivateEmail,
    UnlistedTransaction,
    WinnersNotListed,
    WinnersPartlyListed
};

// A command starts: nothing is unread yet and every kind of page may be asked.
void beginitempagereads();
// Whether a page of this kind may still be asked for in this command.
bool itempagesanswer(ItemPageKind kind);
// The page of `itemnumber` (of the sale of `buyer`, where a page is a buyer's) was not read;
// `timedOut`: it did not answer within the time-out, so its kind is not asked again.
void noteunreaditempage(ItemPageKind kind, const QString& itemnumber, const QString& buyer = QString(),
                        bool timedOut = false);
bool itemhasunreadpages(const QString& itemnumber);
// The item's pages are no more to be told as unread: the seller was told of the item otherwise
// (an item not added because its page could not be read).
void forgetunreaditem(const QString& itemnumber);
// What was not read, in the order met: "the checkout page of item 110245770201 (buyer ann)".
QStringList unreaditempages();
// The unread pages as lines for a message (at most a dozen named, then how many more).
QString unreaditempagelines();
// "3 eBay pages of items could not be read, ...:" and the pages, one a line.
QString unreadpagesmessage();
// What the seller is told, in a message titled `title`, of the pages of items that were not read;
// nothing when every page was read.
std::optional<Failure> unreadItemPagesNotice(const QString& title);

} // namespace bm
