#pragma once

namespace bm {

// The seller's name and return address (`selleraddress`, lines joined by CR LF) in
// \Config\SellerAddress.cfg. They belong to the core: the address is typed in the core's own window
// and read at every start, whether or not the printing that uses it is there.

// Reads the file into selleraddress (empty without a file). A file that cannot be read is told in
// "Error Loading Seller Address. Address Deleted" and the address stays empty for this run; the
// file is left for the seller.
void loadselleraddress();
// Writes selleraddress and a CR LF atomically. A failed write is told ("Error Saving Seller
// Address"): the seller typed it and would find it gone at the next start.
void saveselleraddress();

} // namespace bm
