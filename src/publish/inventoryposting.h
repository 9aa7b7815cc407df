#pragma once

#include "core/failure.h"
#include "platform/grid.h"
#include "publish/posting.h"

#include <QString>

#include <optional>
#include <vector>

namespace bm {

// Posting from the inventory: the selected items of `inventorygrid` listed on eBay in one batch with
// the poster hidden, or prepared up to eBay's review (pre-posted) and completed later with the last
// step alone. An item's "PostNumber" holds its state: empty, eBay's sell-form session id (pre-posted)
// or "-1" (its last post or pre-post failed, shown red).

// Whether a "PostNumber" names a pre-posted listing: a session id (eBay's are not all numbers), not
// empty, "0" or a failed mark (a leading number of -1 or less).
bool countsasprepost(const QString& postnumber);

// What a batch hands its command (ui/inventorypostcommands.h): what the seller must be told, in
// order: the folder's save that failed, the items not posted and why, the items that wait, the
// failed items' notice, or the error the batch stopped on.
struct PostRun {
    std::vector<Failure> told;
};

// Whether a batch has rows to work on: the inventory shown with at least one item. The command asks
// for a selection and the seller's Yes before the batch; without them the batch does nothing.
bool batchHasRows();
// Posts the selected inventory items: stock and already-up checks per item (when the poster
// preferences ask for them), a pre-posted item completed with its session id, every other item sent
// through the whole sell form; failures marked "-1". An item whose listing file is damaged is marked
// failed and never posted with another item's values. `askCurrency` as postauction asks it.
PostRun postSelected(const PostCurrencyAsk& askCurrency = {});
// Pre-posts the selected inventory items: each taken through the sell form up to eBay's review.
PostRun prepostSelected(const PostCurrencyAsk& askCurrency = {});
// Whether the inventory is shown with items selected, for "Clear Pre-Posting".
bool canClearPrepost();
// Forgets the pre-posting of the selected items (eBay is not asked) and saves the inventory: the
// save's failure, if any.
std::optional<Failure> clearPrepost();

// The checks posting, relisting and re-posting make for a listing title. Each answers true when the
// seller's preference for it is off, and on an inner failure: a check must never stop a post by
// accident.
bool isinstock(const QString& title);
bool isnotupforsale(const QString& title);
// The copy of "Current & Recent" the already-up check reads, loaded from its file.
void loadcurrentforcheck();
Grid& isrunninggrid();
// A title just put up by the run under way, added to that copy while the already-up check is on, so
// that a second item of the same title in the run is found up.
void noterunning(const QString& title);
// Whether an inventory row has this title (letter case ignored) and this listing type ("Regular"
// with a quantity above 1 is looked for as "Dutch").
bool inventoryitemexists(const QString& item, const QString& type, const QString& quantity);

} // namespace bm
