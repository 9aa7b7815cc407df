/*
 * Connects the buyers group of hooks to the functions that do the work, so that a caller reaches
 * them through hooks(). fillbuyershooks puts a function into each slot it serves. The card slot
 * differs from the others: its text is first cut into a record by cardofrecordtext, and an
 * exception becomes a failure message and an empty answer.
 */
#include "buyers/buyershooks.h"

#include "buyers/addressexport.h"
#include "buyers/buyerfiles.h"
#include "buyers/cardsecrets.h"
#include "buyers/formletterrows.h"
#include "buyers/mailinglist.h"
#include "buyers/packagetracking.h"
#include "core/hooks.h"
#include "platform/recordfile.h"

#include <optional>

namespace bm {
namespace buyershooks_detail {

// The card record the refresh hands over as text: the fields at their places in 100 characters.
CreditCardRecord cardofrecordtext(const QString& text)
{
    // The lambda moves this position on with each call, so the order of the calls below is the
    // record's layout. A text that ends early gives short or empty fields, not an error.
    int at = 0;
    const auto field = [&text, &at](int width) {
        const QString value = text.mid(at, width);
        at += width;
        return value;
    };
    CreditCardRecord card;
    card.userid = field(kUserIdWidth);
    card.cardnumber = field(kCardNumberWidth);
    card.expires = field(kExpiresWidth);
    card.cardtype = field(kCardTypeWidth);
    card.misc = field(kMiscWidth);
    return card;
}

} // namespace buyershooks_detail

namespace bhd = buyershooks_detail;

void fillbuyershooks()
{
    BuyersHooks& b = hooks().buyers;
    b.addressmagic.fill([](const QString& userid, const QString& address, bool clear) {
        return addressmagic(userid, address, clear);
    });
    b.applyaddress.fill(applyaddress);
    b.usernotesmagic.fill([](const QString& userid, const QString& notes, bool clear) {
        return usernotesmagic(userid, notes, clear);
    });
    b.applyusernotes.fill(applyusernotes);
    b.creditcardmagic.fill([](const QString& userid, const QString& cardrecord, bool clear) {
        // CardSecretError is itself a std::exception, so its handler has to come first for its own
        // message text to be used. Either way the failure is told here and does not reach the
        // caller of the hook.
        try {
            return creditcardmagic(userid, bhd::cardofrecordtext(cardrecord), clear);
        } catch (const CardSecretError& e) {
            tellBuyerFailureNow(Failure::inFailureBox(75, e.message(), QStringLiteral("Error Updating CreditCard Info")));
        } catch (const std::exception& e) {
            tellBuyerFailureNow(
                Failure::inFailureBox(75, QString::fromUtf8(e.what()), QStringLiteral("Error Updating CreditCard Info")));
        }
        return QString();
    });
    b.applycreditcard.fill(applycreditcard);
}

} // namespace bm
