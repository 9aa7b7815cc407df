#pragma once

#include "platform/grid.h"

#include "ui_inventoryioform.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

class QAction;
class QLabel;

namespace bm {

// The Export / Import window: the export files of \Post\Export in a list, the item table of the one
// opened in the item grid, the name of a new export file, and the toolbar's Export (the items
// selected in the inventory), Import (the rows selected in the item grid), Help and Exit.
class Inventoryioform : public QDialog, private Ui::Inventoryioform
{
    Q_OBJECT

public:
    explicit Inventoryioform(QWidget* parent = nullptr);

    // The toolbar's buttons by key: "Export", "Import", "Help", "Close".
    void Toolbar1_ButtonClick(const QString& key);
    // The Export button: its checks, then exportinventory.
    void startexport();
    void exportinventory();
    void importinventory();
    // Opens the export file `fileName` of \Post\Export into the item grid.
    void extractiogrid(const QString& fileName);
    // Refills the export file list from the folder, the row of the open file current.
    void initializeiolistgrid();
    // The type pictures and category colours of the item grid's rows in view.
    void showinvicons();

    // The export file whose items the item grid shows ("" when none).
    const QString& openfile() const { return m_openfile; }
    QString statustext() const;

private:
    void initializetoolbar();
    void iolistgrid_Click();
    void iogrid_SelChange();
    void setstatus(const QString& text);
    void setrunning(bool running);
    std::vector<int> selecteditemrows() const;

    Grid m_list;
    Grid m_items;
    QStringList m_listfiles; // the file of each list row
    QString m_openfile;
    QString m_attempted; // the file the list opened last, read or not
    bool m_running = false;
    bool m_filling = false;
    QLabel* m_panel1 = nullptr;
    QHash<QString, QAction*> m_actions;
};

// The tree's "Export-Import Inventory": the window, modal; the main window waits until it closes.
void showinventoryioform();

} // namespace bm
