#pragma once

namespace bm {

// The Print menu's "&Selected Items (WorkSheet)": with records selected in a shown folder, "Print
// WorkSheet for Selected Items ?", then printselectedworksheet, the title asked in the one-line input
// window ("Enter Title for this Worksheet"); a worksheet that failed is told once.
void printworksheet();

} // namespace bm
