#pragma once

namespace bm {

// The hooks the print windows and the invoice window's print commands fill: the print queue's window,
// the shipping list, and the invoice window's Print Invoice, Condensed, Print Label, Priority
// LabelII, Dazzle Label and the DAZzle log's check.
void fillprintwindowhooks();

} // namespace bm
