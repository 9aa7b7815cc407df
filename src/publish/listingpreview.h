#pragma once

#include <QString>

namespace bm {

class Grid;

// The local preview of the listing in the poster: roughly what eBay will show, made without talking
// to eBay. The page is the description as it is posted (composedescription), then the main picture
// and the gallery picture, written to \Troubleshooting\preview.htm and shown in the preview window.

// A page made safe to show the seller: scripts, event-handler attributes, frames, objects, embeds
// and meta refreshes removed, whatever their letter case. The listing preview and the confirm
// window's copy of eBay's preview page are shown through it: a description or a page carries
// whatever its template, the promote text or eBay put into it.
QString previewsafe(const QString& page);

// The preview page of a poster grid as it is written, before it is made safe.
QString listingpreviewpage(const Grid& poster);

} // namespace bm
