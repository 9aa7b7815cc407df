#pragma once

#include <QString>

namespace bm {

class Grid;

// The HTML description of the listing held in a poster grid (the 82 listing rows, column 1 the
// values): the seller's template expanded around the description text, or the plain description
// with picture and policy paragraphs. The same text is posted to eBay and shown in the local
// preview, so both read it here.

// The web address of a picture cell's value: the value itself when it holds "/", else the "Image
// Host URL" row followed by the value, with no separator (the host's address carries its own "/"),
// the value percent-encoded as the name of the file on the host (pictureaddress).
QString picturereference(const Grid& poster, const QString& value);
// The same address as it goes into HTML, in the page's text or an attribute of either quote: an
// address the seller wrote keeps its "&" and quotes from ending the attribute or starting a reference.
QString picturehtmlreference(const Grid& poster, const QString& value);

// The listing's template file (row "Template File", a path used as it is) expanded around
// `description`: its escaped tag forms decoded, its text cut to the body tags (both kept) and every
// template tag replaced by the listing's value. "" when the row is empty, no file is there or it
// cannot be read: the caller then posts the plain description.
QString builddescription(const Grid& poster, const QString& description);

// The description as it is posted and previewed: the expanded template, or the plain description
// followed by the picture paragraphs and the policy paragraph; the promote text last while the
// promote option is on. The local preview talks to no one: its promote text is the kept table's.
enum class DescriptionFor { Posting, LocalPreview };
QString composedescription(const Grid& poster, DescriptionFor use = DescriptionFor::Posting);

// The template tags that need no template (money, misc rows, vendor, catalogue number, category,
// title, sub-title) expanded in `text` while \Post\Config\processdesc.cfg exists (its content is
// never read); otherwise the text unchanged. `text` holds the answer afterwards too.
QString processdescription(const Grid& poster, QString& text);

// The promote text of the eBay variables table as it may go into a description: active content
// removed and at most kPromoteLimit characters, an unfinished tag at the cut dropped. "" when the
// table has none to give (the seller was told by the lookup; for the local preview, nothing is said).
inline constexpr int kPromoteLimit = 500;
QString promotetext(DescriptionFor use = DescriptionFor::Posting);

} // namespace bm
