#pragma once

#include "core/failure.h"

#include <QString>

#include <optional>
#include <vector>

namespace bm {

// Relisting ended items through eBay's relist pages (the commands that ask first and show what comes
// back: ui/relistcommands.h). `relistSelected` relists every selected record of the shown folder in
// the background: a relisted record's "Status" becomes "ReListed - " and the new number, and the
// relist data remembers the old record's inventory links for the new one; an item without the
// relist credit, while the seller relists only with it, is marked "ReList Credit UnAvailable". It
// answers what the seller must be told, in order: the count relisted ("Relisting Complete", or
// after the folder's save that failed when the marks could not be saved), the items not relisted
// and why, the journal that could not be written. `relistWithChanges` opens the relist form of one
// record in the browser pane for the seller to finish; more than one selected is its failure.
// Both do nothing unless `canRelistSelected`: the shown folder's records with a selection.
bool canRelistSelected();
std::vector<Failure> relistSelected();
std::optional<Failure> relistWithChanges();

// The relist form of an item: the sell-form session id, "NoCredit", kAlreadyRelisted (eBay relisted
// the listing before, as the number now in `postitemnumber()`), or "" (eBay's sign-in page, a page
// that could not be read, a cancelled run).
QString relistpart1(const QString& itemnumber);
inline const QString kAlreadyRelisted = QStringLiteral("AlreadyRelisted");
// The relist submitted; true when eBay confirms, with the new number in `postitemnumber()`, and when
// eBay answers that the listing was relisted already (by an earlier submission whose answer was
// lost), with the number it was relisted as.
// `answered` (when given) tells whether eBay's own answer was read: false for a run stopped before
// the submission and for a page lost, cut short or not eBay's answer (submissionanswered).
bool relistpart2(const QString& sessionid, const QString& itemnumber, bool* answered = nullptr);
// Whether the page that came back for a relist or re-post submission is eBay's answer to it: a whole
// page that is neither the sign-in page nor the maintenance notice. Any other page says nothing of
// whether eBay put the item up.
bool submissionanswered(const QString& page);
// True when relisting may go on as far as the relist credit is concerned.
bool hasrelistcredit(const QString& page);
// The item number of the listing the last relist made.
QString& postitemnumber();

// Whether an ended record's listing may go up again: false, counted in `outofstock` or
// `alreadyup`, when the seller's checks find its title out of stock or already up for sale.
bool passesstockchecks(const QString& title, int& outofstock, int& alreadyup);

// The sell form's error page, after which eBay wants the form's follow-up page before a retry.
inline const QString kSyiErrorMarker = QStringLiteral("<!--SYI page id: SyiError-->");

} // namespace bm
