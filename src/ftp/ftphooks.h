#pragma once

namespace bm {

// Fills the hooks of the picture host: the upload of the poster's pictures that the posting runs
// first, and what the description editor's HTML import asks of it.
void fillftphooks();

} // namespace bm
