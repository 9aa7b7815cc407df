#pragma once

#include <QHeaderView>
#include <QStringList>

namespace bm::test {

// The captions of a header's shown sections that are too narrow to show them whole, each with what
// it has and what it needs in pixels ("Date of Payment: 107 < 114"). The need is the header's own
// measure (Qt's sectionSizeHint: the caption in bold, as the header shows the current column's, with
// the section's margins and any sort indicator), so any window's grid can be checked the same way.
inline QStringList cutcaptions(const QHeaderView& header)
{
    QStringList cut;
    const QAbstractItemModel* model = header.model();
    for (int section = 0; section < header.count(); ++section) {
        if (header.isSectionHidden(section) || header.sectionSize(section) == 0)
            continue;
        const int needs = header.sectionSizeHint(section);
        if (header.sectionSize(section) < needs)
            cut << QStringLiteral("%1: %2 < %3")
                       .arg(model ? model->headerData(section, header.orientation()).toString() : QString())
                       .arg(header.sectionSize(section))
                       .arg(needs);
    }
    return cut;
}

} // namespace bm::test
