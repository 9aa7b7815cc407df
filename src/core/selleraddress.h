#pragma once

#include "core/failure.h"

#include <optional>

namespace bm {

// The seller's name and return address (`selleraddress`, lines joined by CR LF) in
// \Config\SellerAddress.cfg. They belong to the core: the address is typed in the core's own window
// and read at every start, whether or not the printing that uses it is there.

// Reads the file into selleraddress (empty without a file), without the one line end the save adds,
// so that loading and saving again never grows the file. A file that cannot be read is kept aside
// (`keepDamagedFileAside`, never deleted), the address is empty, and it answers "Error Loading
// Seller Address. Address Deleted" for the start to show.
std::optional<Failure> loadselleraddress();
// Writes selleraddress and a CR LF atomically. A failed write answers "Error Saving Seller
// Address" for the window to show: the seller typed it and would find it gone at the next start.
std::optional<Failure> saveselleraddress();

} // namespace bm
