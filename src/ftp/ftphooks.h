#pragma once

namespace bm {

// Fills the hooks of the picture host: the poster's upload (which the posting also calls) and what
// the description editor's HTML import asks of it. The picture chooser is filled by fillftpwindowhooks.
void fillftphooks();

} // namespace bm
