#pragma once

#include "publish/posting.h"

#include <QString>

namespace bm {

// The sell form's steps after the first (listing/sellform.h holds step 1, which the store-category
// download needs too). Each reads the listing in the poster grid, takes its address, template and
// markers from the eBay variables table, dumps its request and reply into \Troubleshooting and
// answers whether eBay's page carries its success marker. A step that gives up shows its reply in
// the trouble window while the poster is shown; an unexpected error is told as "Error #" under the
// step's title ("Error Post_Part2" ...). A set `dialogcancelled` stops a step before it sends.
// Step 2 asks `askCurrency` for a listing on the Canadian site while postcurrency holds none.
bool postpart2(const QString& sessionid, const PostCurrencyAsk& askCurrency);
bool postpart3(const QString& sessionid);
bool postpart4(const QString& sessionid);
bool postpart5(const QString& sessionid);
bool postpart6(const QString& sessionid);
// Step 7 confirms the prepared listing; eBay's sign-in page is answered once with postsignin, and an
// item-specifics complaint is repaired once. The confirming page is left in `inetresponse`.
// `answered` (when given) tells whether eBay's own answer was read: false for a step stopped before
// it sent and for a page lost, cut short or not eBay's answer (submissionanswered), after which eBay
// may have listed the item and the session is to be submitted again.
bool postpart7(const QString& sessionid, bool* answered = nullptr);
// Signs in again from the sign-in page step 7 received (in `inetresponse`); leaves its reply there.
bool postsignin();

// The description the sell form sends, composed from the listing's template and fields.
QString postdescription();

} // namespace bm
