/*
 * Hands each command's question to the core overload of the same name as a callback, and shows the
 * Failure it returns; an empty result shows nothing.
 */
#include "mainwindow/recordcommands.h"

#include "core/folderstore.h"
#include "core/statusmoves.h"
#include "dialogs/failurebox.h"
#include "dialogs/recordquestions.h"

namespace bm {

void deleteselectedrecords()
{
    if (const std::optional<Failure> told = deleteselectedrecords(askDeleteSelectedRecords))
        showFailure(*told);
}

void updateselectedstatus(const QString& folderkey)
{
    if (const std::optional<Failure> told = updateselectedstatus(folderkey, askStatusUpdate))
        showFailure(*told);
}

} // namespace bm
