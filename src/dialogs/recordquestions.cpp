/*
 * Each question is a Yes/No message box whose result is compared with Yes, so any other result
 * counts as a refusal and the caller gets false.
 */
#include "dialogs/recordquestions.h"

#include "platform/dialogs.h"

namespace bm {

bool askStatusUpdate(const QString& status)
{
    // The status is put between the quotes unchanged: Paid gives Update Selected Items to "Paid" ?
    return msgbox(QStringLiteral("Update Selected Items to \"") + status + QStringLiteral("\" ?"), MsgButtons::YesNo,
                  QStringLiteral("Confirm Status Update"), MsgIcon::Question)
        == MsgResult::Yes;
}

bool askDeleteSelectedRecords()
{
    return msgbox(QStringLiteral("Delete Selected Records ?"), MsgButtons::YesNo,
                  QStringLiteral("Confirm Delete Selected Database Records"), MsgIcon::Question, kNoByDefault)
        == MsgResult::Yes;
}

bool askUndoRefresh()
{
    return msgbox(QStringLiteral("Restore Data to Prior to last Refresh?"), MsgButtons::YesNo,
                  QStringLiteral("Confirm Undo Refresh"), MsgIcon::Question, kNoByDefault)
        == MsgResult::Yes;
}

bool askApplyMassChanges()
{
    // Unlike the delete and undo questions, this passes no kNoByDefault, so msgbox's own default
    // button applies.
    return msgbox(QStringLiteral("Apply Changes to Selected Items ?"), MsgButtons::YesNo,
                  QStringLiteral("Confirm Apply Mass Changes"), MsgIcon::Question)
        == MsgResult::Yes;
}

} // namespace bm
