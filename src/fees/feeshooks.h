#pragma once

#include <QString>

#include <functional>

namespace bm {

// Fills the fee subsystem's hooks: the eBay fee window, the sales report window and the status
// summary. The summary opens a folder the seller double-clicks through `showfolder`, which the main
// window lends. The main window calls it when it fills its hooks.
void fillfeeshooks(std::function<bool(const QString&)> showfolder);

} // namespace bm
