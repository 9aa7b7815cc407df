/*
 * Connects the work's dialog hooks to the functions that open the windows. Each lambda passes its
 * arguments straight on and returns the answer, so a caller needs core/hooks.h alone.
 */
#include "dialogs/ui/dialoghooks.h"

#include "core/hooks.h"
#include "dialogs/ui/modaldialogs.h"
#include "dialogs/ui/statusform.h"

namespace bm {

void filldialoghooks()
{
    hooks().dialogs.askquestion.fill(
        [](const QString& question, const QString& title) { return askquestion(question, title); });
    hooks().dialogs.inputdialog.fill([](const QString& prompt, const QString& title, const QString& preset) {
        return inputdialog(false, prompt, title, preset);
    });
    // Same window as above, but in list mode with choices.
    hooks().dialogs.inputchoice.fill(
        [](const QString& prompt, const QString& title, const QString& preset, const QStringList& choices) {
            return inputdialog(true, prompt, title, preset, choices);
        });
}

} // namespace bm
