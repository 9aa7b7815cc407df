#pragma once

namespace bm {

// Fills the hooks of the picture host: the start-up's reading of ftp.cfg, the main menu's "FTP
// Setup", and the poster's picture chooser and upload (which the posting also calls).
void fillftphooks();

} // namespace bm
