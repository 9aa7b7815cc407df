#pragma once

#include <QString>

namespace bm {

// What starting an edit of a poster row does, by the row's label (listing/data/posteredits.tsv).
struct PosterEditor {
    enum class Kind {
        None,        // the row cannot be edited (headers, "Item Specifics", rows without a label)
        Typed,       // the cell takes typing
        Check,       // the check box flips
        List,        // a value list opens (`list` names it)
        Description, // the description editor, or typing while the program has none
        Category,    // a category number is typed and becomes the row's code
        Later,       // a chooser this version does not have yet
    };
    Kind kind = Kind::None;
    QString list;
};

PosterEditor postereditor(const QString& label);

} // namespace bm
