#pragma once

namespace bm {

// The Print menu's "&Selected Items (WorkSheet)": printselectedworksheet, the title asked in the
// one-line input window ("Enter Title for this Worksheet").
void printworksheet();

} // namespace bm
