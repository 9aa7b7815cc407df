#pragma once

#include "reports/ui/fieldchoicelists.h"
#include "ui_inventoryreportform.h"

#include <QDialog>
#include <QStringList>

#include <optional>

namespace bm {

// \Post\Config\Inv_Report_<n>.cfg, the inventory report's layout n (1 to 3).
QString inventorylayoutpath(int n);

// "Inventory Report Setup": the inventory report's layout chooser. The 37 report fields are
// available; three layouts switched by One / Two / Three (a missing file an empty layout), each kept
// in its file when it is left and by Write Report (never an empty one). Write Report takes the font
// size and writes the report of the inventory's selected items; the window then ends, also when no
// item was selected (nothing is written then). Cancel keeps nothing.
class inventoryreportform : public QDialog, private Ui::inventoryreportform
{
    Q_OBJECT

public:
    explicit inventoryreportform(QWidget* parent = nullptr);

    void initialize();
    void loadall();
    void readreportcfg(int n);
    void savereportcfg(int n);

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Option_Click(int k);

    QStringList chosenFields() const { return m_choice.chosen; }
    QStringList availableFields() const { return m_choice.available; }
    bool stripReturns() const { return Check1->isChecked(); }
    int currentlayout() const { return m_currentlayout; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    FieldChoice m_choice;
    std::optional<FieldChoiceLists> m_lists;
    int m_currentlayout = 0;
};

// The chooser shown modally over the active window.
void showinventoryreportform();

} // namespace bm
