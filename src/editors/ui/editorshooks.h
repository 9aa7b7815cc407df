#pragma once

namespace bm {

// Fills the publication hooks of the description editor and the HTML table editor: the poster's
// description row and its <MISC> rows open them.
void filleditorshooks();

} // namespace bm
