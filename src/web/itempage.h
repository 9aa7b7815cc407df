#pragma once

#include <QString>

namespace bm {

// The readers of one item's own eBay pages: the item page, its bid (or purchase) history and the
// e-mail page of a bidder eBay hides. Each fills curitem.

// The item's page, fetched and normalised, into \Troubleshooting\<dumpName>; TransferError when it
// cannot be had.
QString fetchebaypage(const QString& address, const QString& dumpName);

// Takes the item off the Ended list (its rows keep their end state) so that the next refresh reads
// it again: a page of it could not be read, and that says nothing about the sale.
void leaveforthenextrefresh(const QString& itemnumber);

// Fills curitem from the item page (two attempts). A page that cannot be had, or that does not
// describe the item, changes nothing in curitem: the item is taken off the Ended list (its rows
// are left as they are) so that the next refresh reads it again, the page is noted as unread
// (web/pagereads.h), and the answer is false. A page that timed out is not asked a second time.
bool readitempage(QString& itemnumber);
// For a store or multi-quantity item, reads its bid history and records its buyers (of an ended lot
// also the bids it lists as taken back, into curitem.withdrawnBids); for any other
// item the item page (and, when it ended with a buyer, the checkout details). False when a page
// could not be read: the item's rows are then left as they were and it leaves the Ended list.
bool readbidhistory(QString& itemnumber);
void refreshstorewinners(QString& itemnumber);
// The e-mail address of the hidden bidder curitem.userid.
void getprivateemail(QString& itemnumber);
// The address of the first "mailto:" link of the text, up to the double quote after it.
QString getmailtoaddress(const QString& text);
// curitem.rating := the feedback score in the text, without blanks or parentheses.
void getrating(const QString& text);
// Whether the current item was bid on: a bid above 0.00, or a high bidder named (a listing that
// starts at 0.00 sells at a bid of 0.00, and its buyer tells that sale from an item without a bid).
bool curitemhasbid();
// The item page of a record's item number; nothing for a number whose value is 0 or less (without a
// "BV-" or "OS-" prefix), or when the eBay variables table has no "pageurl".
QString itempageaddress(const QString& itemnumber);

} // namespace bm
