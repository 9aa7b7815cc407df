#pragma once

namespace bm {

// The main window's "&WebBrowser Document": the page the browser pane shows, printed by the
// browser after a question, through the print dialog (the default printer offered, or a PDF file).
void printbrowserpage();

} // namespace bm
