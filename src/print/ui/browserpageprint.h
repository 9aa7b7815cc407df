#pragma once

namespace bm {

class Browser;

// The main window's "&WebBrowser Document": the page its browser pane (`pane`, nullptr while there
// is none) shows, printed by the browser after a question, through the print dialog (the default
// printer offered, or a PDF file).
void printbrowserpage(Browser* pane);

} // namespace bm
