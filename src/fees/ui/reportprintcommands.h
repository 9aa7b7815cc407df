#pragma once

#include "fees/reportprint.h"

namespace bm {

class Grid;

// The accounting windows' "Print": nothing when the report is not shown or has no more than its
// title row; else "Confirm Print Report", then the layout (printReportLayout) and its failure shown
// once.
void printreport(const Grid& report, bool shown, const QString& period, const ReportPrintTwin& twin);
// The sales window's "Print Selected": nothing for a grid of its key row alone; "Nothing Selected"
// when no row is selected; else the title asked ("Print Selected Items"), nothing printed for an
// empty one, then the list (printSelectedSales) and its failure shown once.
void printselected(const Grid& sales, const QString& period);

} // namespace bm
