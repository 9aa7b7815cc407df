#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <vector>

namespace bm {

// Tells, from a table row's line as the file holds it (tableline.h), whether a cell of the row may
// hold one of a few texts, letters of either case: the rows a search then parses and tests by its
// own rule, all others passed over unparsed. It never passes over a row whose cell holds a text by
// that rule, be it a prefix or a part of the cell compared through QString's case folding or upper
// case; it may keep rows that hold none (the caller's rule decides).
//   - An ASCII text is looked for as the file writes it (its backslashes, tabs and line breaks
//     escaped), ignoring the case of ASCII letters. Written so, it holds no bare tab: a text found
//     in the line lies inside one cell.
//   - A line with a byte outside ASCII is always kept: characters such as the long s or the Kelvin
//     sign fold or upper-case to ASCII letters, and such a line's cells are tested one by one.
//   - A text outside ASCII, or an empty one, keeps every line.
class LineTextScan
{
public:
    explicit LineTextScan(const QStringList& texts);

    bool mayHold(QByteArrayView line) const;
    // Whether every line is kept (nothing to gain from scanning).
    bool keepsEveryLine() const { return m_everyLine; }

private:
    std::vector<QByteArray> m_needles;   // escaped as written, ASCII letters in lower case
    bool m_everyLine = false;
};

namespace linescan_detail {
// The scanners, each tested against the other: whether `line` holds `lowerNeedle` (ASCII letters in
// lower case) ignoring the case of ASCII letters, and whether it holds a byte outside ASCII. The
// vector forms read up to 15 bytes past the line's end (a RowBytes block keeps that slack).
bool holdsIgnoringAsciiCase(QByteArrayView line, QByteArrayView lowerNeedle, bool vector);
bool holdsNonAscii(QByteArrayView line, bool vector);
} // namespace linescan_detail

} // namespace bm
