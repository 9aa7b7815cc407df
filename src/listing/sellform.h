#pragma once

#include "core/failure.h"

#include <QString>

#include <optional>

namespace bm {

// The first step of eBay's sell form: its start page, which hands out the session id every later
// step (and the store-category page) is addressed with. "" on failure or when `dialogcancelled` is
// set; a session that ended is signed in again once. While the poster window is shown, the page
// that came back instead is opened for the seller, and eBay's sign-in page is put in `told` ("eBay
// Error - Sign-In Problem") for the command to show.
QString postpart1(std::optional<Failure>& told);

} // namespace bm
