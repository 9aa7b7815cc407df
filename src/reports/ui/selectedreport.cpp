#include "reports/ui/selectedreport.h"

#include "archive/archiveview.h"
#include "buyers/buyerfiles.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "reports/reportvalues.h"
#include "reports/researchreport.h"
#include "reports/ui/reportsetupform.h"

namespace bm {

void writeresearchreport()
{
    reportsetupform chooser(reportcolumns());
    chooser.layoutonly = true;
    // Only this chooser's Cancel may stop the report: a box let go earlier leaves the flag set.
    g().dialogcancelled = false;
    dialogs().exec(chooser);
    if (g().dialogcancelled) {
        g().dialogcancelled = false;
        return;
    }
    windowstate().status.setText(QStringLiteral("Writing HTML Report..."));
    doevents();
    // The rows the seller sees selected: the archive month while it is shown in the record grid's place.
    Grid* shown = shownarchivegrid();
    const Grid& grid = shown ? *shown : fromgrid();
    ResearchInput input;
    input.kind = ResearchKind::SelectedRecords;
    input.grid = &grid;
    input.rows = grid.selectedRowsTopDown();
    input.fields = chooser.chosenFields();
    input.truncateEmails = chooser.truncateEmails();
    input.fontSize = settings().reportfontsize;
    input.storedAddress = [](const QString& userid) { return fieldvalue(searchaddress(userid).record.address); };
    std::vector<Failure> told;
    const bool written = writeresearchfiles(buildresearchreport(input), false, told);
    showFailures(told);
    windowstate().status.setText(QStringLiteral("Done"));
    doevents();
    if (written)
        shellx(researchpagepath(), QStringLiteral("open"));
    g().dialogcancelled = false;
}

} // namespace bm
