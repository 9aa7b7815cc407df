/*
 * Connects the core's hooks to the dialogs, so code that knows only a hook can open a window; each
 * hook set here reaches its dialog only after filldialoghooks has run.
 */
#include "dialogs/dialoghooks.h"

#include "core/hooks.h"
#include "dialogs/modaldialogs.h"
#include "dialogs/statusconfigform.h"
#include "dialogs/statusform.h"

namespace bm {

void filldialoghooks()
{
    hooks().statuseditor.showstatusform.fill([](int row) { showstatusform(row); });
    hooks().statuseditor.statusconfigform.fill([] { showstatusconfigform(); });
    hooks().dialogs.editselleraddress.fill([] { editselleraddress(); });
    hooks().dialogs.askquestion.fill(
        [](const QString& question, const QString& title) { return askquestion(question, title); });
    // The hook carries no counterpart to inputdialog's first argument, so a call through it always
    // passes false.
    hooks().dialogs.inputdialog.fill([](const QString& prompt, const QString& title, const QString& preset) {
        return inputdialog(false, prompt, title, preset);
    });
}

} // namespace bm
