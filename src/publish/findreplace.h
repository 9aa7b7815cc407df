#pragma once

#include "core/failure.h"

#include <QString>

#include <vector>

namespace bm {

// "Find & Replace": a text replaced in one field of the saved listings of the selected inventory
// items: the title, the description, the gallery picture or the picture address. A changed title
// renames the item: its record's Item and the name of its listing file follow it (the file under the
// old name stays); a title that another item of the same format has, or an empty one, is refused.

// How a text is found: by default every occurrence, letter case as typed, also inside a word or
// markup; without `matchcase` letter case is ignored, with `wholewords` only an occurrence that is no
// part of a longer word counts.
struct FindReplaceRule {
    QString find;
    QString replace;
    bool matchcase = true;
    bool wholewords = false;
};
// The text with every occurrence replaced; an empty text to find finds nothing.
QString replaceoccurrences(const QString& text, const FindReplaceRule& rule);
// The listing row a field of the list names ("Title" 0, "Description" 1, "PIC URL" 17, "Gallery
// Image" 18); -1 for any other text.
int findreplacerow(const QString& field);

// The replacement in every selected listing (`findreplaceselected` in ui/findreplaceform.h asks first): what the
// seller is told, the listings that could not be changed and "Find & Replace Complete".
std::vector<Failure> replaceInSelected(const QString& field, const FindReplaceRule& rule);

} // namespace bm
