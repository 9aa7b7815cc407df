#pragma once

namespace bm {

// Fills the hooks the report tool owns: the main window's "&Report Tool" (the window, modal) and
// "&HTML Table for Selected Items" outside the inventory view (the selected-records report) and
// "Define Custom CSV Layout" (the custom CSV chooser). The main window calls it with its own.
void fillreportshooks();

} // namespace bm
