#pragma once

namespace bm {

// Fills the hooks of the picture host: the start-up's reading of ftp.cfg, the upload of the poster's
// pictures that the posting runs first, and what the description editor's HTML import asks.
void fillftphooks();

} // namespace bm
