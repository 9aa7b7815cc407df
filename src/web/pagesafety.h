#pragma once

#include <QString>

namespace bm {

// A page received from eBay, made safe to show: scripts (with their content), event-handler
// attributes (on...), addresses of any scheme but http, https, mailto and ftp (character references
// read), frames, inline frames, objects, embeds, applets, noscript, noframes and xmp elements, SVG
// animations, meta refreshes, comments and declarations other than the document type are removed,
// a "<" that opens no tag and every "<" inside a style, title or textarea element is written as
// "&lt;"; the rest of the page stays as received.
QString defusehtml(const QString& page);

// Shows a received page to the seller: a defused copy is written as \Troubleshooting\Shown\<name>
// (replacing an older one) and opened in the seller's browser; the copy in \Troubleshooting stays
// as received, with passwords masked. Answers the shown copy's path (empty when it could not be
// written, and then nothing is opened).
QString showreceivedpage(const QString& name, const QString& page);
// The same copies written, the shown one's address answered (empty when it could not be written)
// and nothing opened: for a page that a box leads to, opened after it (Failure::openingAfter).
QString keepReceivedPage(const QString& name, const QString& page);

} // namespace bm
