/*
 * Turns the selected row into a change of the FieldChoice, then refills both list widgets from it.
 * The choice is the record and the widgets a picture of it, so rows are read before show() clears
 * them.
 */
#include "reports/ui/fieldchoicelists.h"

#include <QListWidget>

namespace bm {

FieldChoiceLists::FieldChoiceLists(QListWidget& available, QListWidget& chosen, FieldChoice& choice, QString stays)
    : m_available(available)
    , m_chosen(chosen)
    , m_choice(choice)
    , m_stays(std::move(stays))
{
}

void FieldChoiceLists::show(int availableRow, int chosenRow)
{
    m_available.clear();
    m_available.addItems(m_choice.available);
    m_chosen.clear();
    m_chosen.addItems(m_choice.chosen);
    // A row out of range, such as the default -1, is not selected.
    if (availableRow >= 0 && availableRow < m_available.count())
        m_available.setCurrentRow(availableRow);
    if (chosenRow >= 0 && chosenRow < m_chosen.count())
        m_chosen.setCurrentRow(chosenRow);
}

int FieldChoiceLists::chosenRow() const
{
    return m_chosen.currentItem() ? m_chosen.currentRow() : -1;
}

void FieldChoiceLists::add()
{
    const int row = m_available.currentItem() ? m_available.currentRow() : -1;
    if (row < 0)
        return;
    const int chosen = m_choice.add(row, m_stays);
    // If 5 entries shrink to 4, taking row 4 selects min(4, 3) = 3, the new last one. An emptied
    // list gives -1.
    show(std::min(row, static_cast<int>(m_choice.available.size()) - 1), chosen);
}

void FieldChoiceLists::remove()
{
    const int row = chosenRow();
    if (row < 0)
        return;
    m_choice.remove(row, m_stays);
    show(m_available.currentRow(), std::min(row, static_cast<int>(m_choice.chosen.size()) - 1));
}

void FieldChoiceLists::moveUp()
{
    const int row = chosenRow();
    if (row >= 0)
        show(m_available.currentRow(), m_choice.moveUp(row));
}

void FieldChoiceLists::moveDown()
{
    const int row = chosenRow();
    if (row >= 0)
        show(m_available.currentRow(), m_choice.moveDown(row));
}

} // namespace bm
