#pragma once

#include <QString>

namespace bm {

// The first step of eBay's sell form: its start page, which hands out the session id every later
// step (and the store-category page) is addressed with. "" on failure or when `dialogcancelled` is
// set; a session that ended is signed in again once. Its failures are told only while the poster
// window is shown.
QString postpart1();

} // namespace bm
