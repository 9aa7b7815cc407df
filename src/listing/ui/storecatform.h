#pragma once

#include "ui_storecatform.h"

#include <QDialog>
#include <QString>

namespace bm {

// "Select Store Category": the store categories (Combo1) and "Leave Store Category Unchanged"
// (Check1). "Ok" (Command1) only hides the window, so its caller reads it; "Cancel" (Command2) and
// the close box unload it, and a caller then reads nothing chosen.
class storecatform : public QDialog, private Ui::storecatform
{
    Q_OBJECT

public:
    explicit storecatform(QWidget* parent = nullptr);

    // Offers the named categories of the file's lines, the first chosen.
    void fill(const QStringList& lines);
    // "UNCHANGED" when the box is ticked, "" when nothing is chosen (or the window was cancelled),
    // else the chosen category's name, "|" and its number.
    QString choice() const;

    void reject() override;

private:
    QList<int> m_numbers;
    bool m_cancelled = false;
};

// The chooser of the operations on selected inventory items: a StoreCategoryChoice, "UNCHANGED",
// or "" when cancelled or there are no store categories yet.
QString choosestorecategory();
// Reads the seller's store categories from eBay into \Post\Config\storecats.txt, after asking.
void retrievestorecategories();

} // namespace bm
