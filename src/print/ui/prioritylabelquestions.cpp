/*
 * Holds the seller's side of making a Priority Mail label: the address needed beforehand, the
 * questions asked on the way, and the report at the end. The questions are handed over as
 * callbacks, so the code that makes the label needs no message boxes of its own.
 */
#include "print/ui/prioritylabelquestions.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "platform/dialogs.h"

namespace bm {

bool readyForPriorityLabel()
{
    if (g().selleraddress.isEmpty())
        editselleraddress();
    // Tested again because the seller may leave the address dialog without entering one; the label
    // then does not go ahead.
    return !g().selleraddress.isEmpty();
}

PriorityLabelAsker windowPriorityLabelAsker()
{
    // The callbacks capture nothing, so the returned object stays usable after this function ends.
    // In each, true means go on.
    PriorityLabelAsker ask;
    ask.alreadyMade = [](const QString& number, const QString& who) {
        return msgbox(QStringLiteral("A Priority Mail label with delivery confirmation %1 was already made for:\r\n\r\n%2"
                                     "\r\n\r\nMake another label? (No keeps the number of the label made.)")
                          .arg(number, who),
                      MsgButtons::YesNo, QStringLiteral("Priority Label Already Made"), MsgIcon::Question)
               == MsgResult::Yes;
    };
    ask.mayHaveBeenMade = [](const QString& who) {
        return msgbox(QStringLiteral("A Priority Mail label for:\r\n\r\n%1\r\n\r\nmay have been made: the postal service's "
                                     "answer to its request was never read. Look in your postal account before "
                                     "making another.\r\n\r\nAsk the postal service for another label?")
                          .arg(who),
                      MsgButtons::YesNo, QStringLiteral("Priority Label May Have Been Made"), MsgIcon::Exclamation)
               == MsgResult::Yes;
    };
    ask.upsSheetReady = [] {
        return msgbox(QStringLiteral("Be sure UPS Label Sheet is in Default Printer and Click OK"), MsgButtons::OkCancel,
                      QStringLiteral("Print Priority Mail Label to UPS Label Sheet"), MsgIcon::Information)
               == MsgResult::Ok;
    };
    return ask;
}

QString showPriorityLabel(const PriorityLabel& label)
{
    // Failures are told before anything is opened, and the number is returned even when there were
    // some.
    showFailures(label.told);
    if (!label.openAfter.isEmpty())
        shellx(label.openAfter, QStringLiteral("open"));
    return label.number;
}

} // namespace bm
