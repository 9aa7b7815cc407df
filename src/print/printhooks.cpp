#include "print/printhooks.h"

#include "core/hooks.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "print/printjobs.h"

namespace bm {

void fillprinthooks()
{
    PrintingHooks& h = hooks().printing;
    // The invoice window's label commands queue through here: a queue that could not be written is
    // told, and holds what its file holds.
    h.addprintjob.fill([](const QString& kind, const QString& text, bool quiet) {
        try {
            addprintjob(kind, text, quiet);
        } catch (const TableFileError& e) {
            showFailureBox(75, e.message(), QStringLiteral("Error Adding Print Job"));
        }
    });
}

} // namespace bm
