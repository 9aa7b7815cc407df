#pragma once

namespace bm {

// Fills the hooks of the picture host: the start-up's reading of ftp.cfg and the poster's upload
// (which the posting also calls).
void fillftphooks();

} // namespace bm
