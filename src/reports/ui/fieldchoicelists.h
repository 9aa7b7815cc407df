#pragma once

#include "reports/fieldlayout.h"

class QListWidget;

namespace bm {

// The two lists of a chooser window over a FieldChoice: each button's move on the entry the seller
// selected, the lists shown again after it with the moved entry selected. `stays` as above.
class FieldChoiceLists
{
public:
    FieldChoiceLists(QListWidget& available, QListWidget& chosen, FieldChoice& choice, QString stays = QString());
    void show(int availableRow = -1, int chosenRow = -1);
    void add();
    void remove();
    void moveUp();
    void moveDown();

private:
    int chosenRow() const;

    QListWidget& m_available;
    QListWidget& m_chosen;
    FieldChoice& m_choice;
    QString m_stays;
};

} // namespace bm
