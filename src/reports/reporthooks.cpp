/*
 * Connects the report windows and CSV writers to the hooks that start them. Each form is built
 * when its hook is called, with the active window as parent, and is destroyed when the hook
 * returns.
 */
#include "reports/reporthooks.h"

#include "core/hooks.h"
#include "platform/dialogs.h"
#include "reports/csvexports.h"
#include "reports/customcsvform.h"
#include "reports/reportform.h"
#include "reports/selectedreport.h"

#include <QApplication>

namespace bm {

void fillreportshooks()
{
    ReportsHooks& h = hooks().reports;
    h.reportform.fill([] {
        reportform form(QApplication::activeWindow());
        dialogs().exec(form);
    });
    h.writeresearchreport.fill([] { writeresearchreport(); });
    h.customcsvform.fill([] {
        customcsvform form(QApplication::activeWindow());
        dialogs().exec(form);
    });
    h.writedatacsv.fill([] { writedatacsv(); });
    h.writecustomcsv.fill([] { writecustomcsv(); });
}

} // namespace bm
