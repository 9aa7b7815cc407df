#pragma once

namespace bm {

// The mass edits that ask the seller in a window of their own before each rewrites the saved
// listings of the items selected in the inventory (the rewriting itself: massedits.h,
// convertformat.h). Each acts only while the inventory is shown with a selection.

// "Return Policy": the policy chosen in the "Return Policy" dialog, preset with the poster's text.
void masseditreturnpolicy();
// "Advanced Shipping Options": the setting built in its dialog, after asking.
void masseditadvshipping();
// "Change Template File": the template chosen (or, when the file dialog is cancelled, none), the
// question, then every selected listing's template changed.
void changetemplateselected();
// "Convert Auction Format": the dialog, the store category for a store target, the question, then
// every selected item converted.
void convertselecteditems();

} // namespace bm
