#pragma once

#include <QString>

namespace bm {

// The main window's "&HTML Table for Selected Items" outside the inventory view: the research
// report's layout chooser as a pure chooser, then the selected records of the grid on the screen
// (the archive month while it is shown, else the record grid) written as \Reports\Research_Report.htm
// and opened. Cancel in the chooser writes nothing.
void writeresearchreport();

} // namespace bm
