#pragma once

#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace bm {

// What the item-specifics dialog shows of a category's item-specifics file, and how a choice changes
// it: eight attribute lines (file rows 1 to 8: label, field name, then text and code pairs from
// column 3), two free texts (row 9), and up to three dependency pairs (row 9, columns 7 to 12: a
// parent attribute's label and a child's) whose child lists lie further down the file, one row per
// parent value, found by the value's code in column 0. When the child of the first pair is the
// parent of the second, the file is a chain of three levels. The file itself is never written: a
// child line takes its dependent list into the engine's copy of the table.
class ItemSpecificsEngine
{
public:
    static constexpr int kLines = 8;

    struct Line {
        QString label;
        QStringList items{QStringLiteral("-")};
        int selected = 0; // -1: none
        bool enabled = false;
        QString text() const { return selected >= 0 && selected < items.size() ? items[selected] : QString(); }
    };

    // Takes the table read from the file and fills the lines, the free-text labels and the pairs.
    explicit ItemSpecificsEngine(std::unique_ptr<Grid> table);

    const Line& line(int index) const { return m_lines[static_cast<size_t>(index)]; }
    QString freeTextLabel(int which) const;    // 1 or 2; "" when the file offers none
    QString freeText(int which) const;
    void setFreeText(int which, const QString& text);
    bool chain() const { return m_chain; }
    int pairCount() const { return m_pairCount; }

    // The seller (or the program) selects entry `item` of line `index` (Combo1_Click follows).
    void select(int index, int item);
    // Selects the first entry of line `row - 1` equal to `text` (setlist); nothing when none is.
    void setlist(int row, const QString& text);
    // The listing's stored string read back into the lines and boxes (presets).
    void presets(const QString& stored);
    // The string of the lines and boxes (createstring), "" when nothing is chosen.
    QString createstring() const;

private:
    void clicked(int index);
    void loadsubgenre(const QString& text, int index);
    void clearsubsubs();
    void fillline(int index, int row);
    int findrow(int fromRow, int col, const QString& text, Qt::CaseSensitivity cs) const;
    QString cell(int row, int col) const;
    int lastTextCol() const { return m_table->Cols() - 2; }

    std::unique_ptr<Grid> m_table;
    std::array<Line, kLines> m_lines;
    std::array<QString, 2> m_freeLabels;
    std::array<QString, 2> m_freeTexts;
    std::array<std::pair<QString, QString>, 3> m_pairs;
    int m_pairCount = 0;
    bool m_chain = false;
    int m_depth = 0; // a file whose parent is its own child would choose forever
};

} // namespace bm
