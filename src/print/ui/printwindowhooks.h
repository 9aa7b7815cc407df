#pragma once

namespace bm {

// The hooks the invoice window's print commands fill, which its tests stand in for: Print Invoice,
// Condensed, Print Label, the Priority Mail label at once, Priority LabelII and Dazzle Label.
void fillprintwindowhooks();

} // namespace bm
