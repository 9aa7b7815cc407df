/*
 * Runs the dependent choice lists of an item-specifics table without any window. Rows 1 to 8 each
 * become a line with a label, a field name and pairs of text and value from column 3 on; row 9
 * holds two free texts and up to three parent and child pairs. Selecting an item goes through
 * clicked to loadsubgenre, which copies the matching list into the child's row of the table. Since
 * presets and createstring look values up in those rows, the table is working state that changes
 * with the choices.
 */
#include "listing/categoryfieldsengine.h"

#include "listing/categoryfields.h"

namespace bm {

ItemSpecificsEngine::ItemSpecificsEngine(std::unique_ptr<Grid> table)
    : m_table(table ? std::move(table) : std::make_unique<Grid>())
{
    for (int i = 0; i < kLines; ++i) {
        m_lines[static_cast<size_t>(i)].label = cell(i + 1, 0);
        fillline(i, i + 1);
    }
    m_freeLabels = {cell(9, 0), cell(9, 3)};
    // Pairs sit side by side in row 9: columns 7 and 8, then 9 and 10, then 11 and 12, the
    // parent's label before the child's.
    for (int k = 0; k < 3; ++k) {
        const QString parent = cell(9, 7 + 2 * k);
        if (parent.isEmpty())
            continue;
        m_pairs[static_cast<size_t>(k)] = {parent, cell(9, 8 + 2 * k)};
        m_pairCount = k + 1;
    }
    // The pairs form a chain when the first pair's child is the second pair's parent, so that a
    // change at the top affects two levels below it.
    m_chain = !m_pairs[0].second.isEmpty() && m_pairs[0].second == m_pairs[1].first;
}

QString ItemSpecificsEngine::cell(int row, int col) const
{
    // Cells outside the table read as empty, so a short table gives empty, disabled lines, and
    // callers can ask for the next column without a test of their own.
    if (row < 0 || col < 0 || row >= m_table->Rows() || col >= m_table->Cols())
        return QString();
    return m_table->TextMatrix(row, col);
}

int ItemSpecificsEngine::findrow(int fromRow, int col, const QString& text, Qt::CaseSensitivity cs) const
{
    // Compares whole cells and returns a table row, or -1. An empty text matches the first blank
    // cell, so callers that may hold one have to rule it out first.
    for (int row = std::max(fromRow, 0); row < m_table->Rows(); ++row) {
        if (cell(row, col).compare(text, cs) == 0)
            return row;
    }
    return -1;
}

// A line's list: "-" first, then the row's non-empty texts in column order; disabled when it holds
// nothing else.
void ItemSpecificsEngine::fillline(int index, int row)
{
    Line& line = m_lines[static_cast<size_t>(index)];
    line.items = {QStringLiteral("-")};
    // Texts stand in every second column, each followed by its value, hence the step of 2.
    for (int col = 3; col <= lastTextCol(); col += 2) {
        const QString text = cell(row, col);
        if (!text.isEmpty())
            line.items << text;
    }
    line.selected = 0;
    line.enabled = line.items.size() > 1;
}

QString ItemSpecificsEngine::freeTextLabel(int which) const
{
    return which == 1 || which == 2 ? m_freeLabels[static_cast<size_t>(which - 1)] : QString();
}

QString ItemSpecificsEngine::freeText(int which) const
{
    return which == 1 || which == 2 ? m_freeTexts[static_cast<size_t>(which - 1)] : QString();
}

void ItemSpecificsEngine::setFreeText(int which, const QString& text)
{
    // A box the file offers no label for stays empty: the seller cannot type into it.
    if ((which == 1 || which == 2) && !freeTextLabel(which).isEmpty())
        m_freeTexts[static_cast<size_t>(which - 1)] = text;
}

void ItemSpecificsEngine::select(int index, int item)
{
    if (index < 0 || index >= kLines)
        return;
    Line& line = m_lines[static_cast<size_t>(index)];
    // An item of -1 is accepted and means that nothing is selected; clicked then loads no list.
    if (item < -1 || item >= line.items.size())
        return;
    line.selected = item;
    clicked(index);
}

void ItemSpecificsEngine::setlist(int row, const QString& text)
{
    if (row < 1 || row > kLines)
        return;
    // Takes a table row, not a line index. A text that is missing from the line's current list
    // leaves the selection alone.
    const int item = static_cast<int>(m_lines[static_cast<size_t>(row - 1)].items.indexOf(text));
    if (item >= 0)
        select(row - 1, item);
}

void ItemSpecificsEngine::clicked(int index)
{
    const Line& line = m_lines[static_cast<size_t>(index)];
    // A line without a label is no pair's parent, though an unused pair's empty parent equals it.
    const bool parent = !line.label.isEmpty() && std::any_of(m_pairs.begin(), m_pairs.end(), [&line](const auto& pair) {
        return pair.first == line.label;
    });
    // "Other" names no dependent list: the child keeps the one it shows.
    if (!parent || line.selected < 0 || line.text() == QLatin1String("Other") || m_depth > kLines)
        return;
    // Loading a child clicks the child in turn, so pairs that lead back to each other could
    // recurse without end; the depth count stops that.
    ++m_depth;
    loadsubgenre(line.text(), index);
    --m_depth;
}

void ItemSpecificsEngine::loadsubgenre(const QString& text, int index)
{
    QString code;
    int pairTaken = -1;
    for (int k = 0; k < m_pairCount; ++k) {
        const QString& parent = m_pairs[static_cast<size_t>(k)].first;
        if (parent.isEmpty())
            break;
        // The search begins at the clicked line's own row, so pairs whose parent stands further up
        // are passed over.
        const int row = findrow(index + 1, 0, parent, Qt::CaseInsensitive);
        // Row 1 can be found here only when the first line was clicked. In a chain, both lists
        // below it are emptied before the new one is loaded, so no choice made under the old
        // parent remains.
        if (row == 1 && m_chain)
            clearsubsubs();
        if (row < 0)
            continue;
        for (int col = 3; col <= lastTextCol(); ++col) {
            if (cell(row, col) == text) {
                // The cell to the right of the chosen text holds the code that names the child's
                // list in column 0: a text found in column 5 takes its code from column 6.
                code = cell(row, col + 1);
                pairTaken = k;
                break;
            }
        }
        if (pairTaken >= 0)
            break;
    }
    if (pairTaken < 0)
        return;
    // The child has to be one of the eight lines; a pair naming an unknown label changes nothing.
    const int child = findrow(1, 0, m_pairs[static_cast<size_t>(pairTaken)].second, Qt::CaseSensitive);
    if (child < 1 || child > kLines)
        return;
    const QString childField = cell(child, 1);
    // A code of "" would find the first row with nothing in column 0: no list belongs to it.
    int listRow = code.isEmpty() ? -1 : findrow(1, 0, code, Qt::CaseSensitive);
    // For the field named in the marker row's column 2, lists above the marker do not count: with
    // the marker in row 40, a list found in row 25 is treated as no list. Other fields are not
    // affected.
    const int marker = findrow(1, 1, QStringLiteral("sub subs"), Qt::CaseInsensitive);
    if (marker >= 0 && listRow >= 0 && cell(marker, 2) == childField && listRow < marker)
        listRow = -1;
    Line& line = m_lines[static_cast<size_t>(child - 1)];
    if (listRow < 0) {
        line.items = {QStringLiteral("-")};
        line.selected = 0;
        line.enabled = false;
        return;
    }
    // The list is written into the child's own row, because later lookups by presets, createstring
    // and a further loadsubgenre read that row and not the row the list came from.
    for (int col = 3; col <= lastTextCol(); ++col)
        m_table->setTextMatrix(child, col, cell(listRow, col));
    fillline(child - 1, child);
    // Overrides what fillline decided: a child whose list was found stays enabled even when it
    // offers nothing but "-".
    line.enabled = true;
    clicked(child - 1);
}

void ItemSpecificsEngine::clearsubsubs()
{
    for (int k = 0; k < 2; ++k) {
        const int row = findrow(1, 0, m_pairs[static_cast<size_t>(k)].second, Qt::CaseInsensitive);
        if (row < 1 || row > kLines || m_pairs[static_cast<size_t>(k)].second.isEmpty())
            continue;
        Line& line = m_lines[static_cast<size_t>(row - 1)];
        line.items = {QStringLiteral("-")};
        line.selected = 0;
    }
}

void ItemSpecificsEngine::presets(const QString& stored)
{
    // Entries are applied in stored order, and a parent has to come before its child: the child's
    // values can be found only once the parent's selection has loaded its list. createstring
    // writes in line order.
    for (const ItemSpecificsEntry& entry : splititemspecifics(stored)) {
        // An entry with no name would match every line without a field name.
        if (entry.name.isEmpty())
            continue;
        int start = 1;
        while (true) {
            const int row = findrow(start, 1, entry.name, Qt::CaseInsensitive);
            // Row 9 holds free text, so there is no list to search and the value is decoded.
            // Listed values are compared as stored, just as createstring writes them without
            // encoding.
            if (row == 9) {
                setFreeText(1, decodeitemspecificstext(entry.value));
                break;
            }
            if (row < 0) {
                // The second free text keeps its field name in column 4, so it is tried after
                // column 1 has no match left.
                if (findrow(start, 4, entry.name, Qt::CaseInsensitive) == 9)
                    setFreeText(2, decodeitemspecificstext(entry.value));
                break;
            }
            int col = 3;
            for (; col < m_table->Cols(); ++col) {
                if (cell(row, col) == entry.value)
                    break;
            }
            if (col < m_table->Cols()) {
                // The stored value was found in its own column, and the text shown for it is one
                // to the left: a value in column 6 selects the text in column 5.
                setlist(row, cell(row, col - 1));
                break;
            }
            // Several rows may share a field name; when this one lacks the value, the search goes
            // on below it.
            start = row + 1;
        }
    }
}

QString ItemSpecificsEngine::createstring() const
{
    std::vector<ItemSpecificsEntry> entries;
    for (int i = 0; i < kLines; ++i) {
        const Line& line = m_lines[static_cast<size_t>(i)];
        const int row = i + 1;
        // Lines without a label or still at "-" add no entry, which also leaves out children whose
        // list was not found.
        if (cell(row, 0).isEmpty() || line.text().isEmpty() || line.text() == QLatin1String("-"))
            continue;
        for (int col = 3; col <= lastTextCol(); col += 2) {
            if (cell(row, col) == line.text()) {
                // The string carries the field name and the value beside the text, not the label
                // and text that the seller sees.
                entries.push_back({cell(row, 1), cell(row, col + 1)});
                break;
            }
        }
    }
    for (int which = 1; which <= 2; ++which) {
        // Blanks around a free text are dropped, so a box holding nothing else adds no entry.
        const QString text = freeText(which).trimmed();
        if (!text.isEmpty())
            entries.push_back({cell(9, which == 1 ? 1 : 4), encodeitemspecificstext(text)});
    }
    return joinitemspecifics(entries);
}

} // namespace bm
