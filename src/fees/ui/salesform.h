#pragma once

#include "fees/feereport.h"
#include "fees/salesgather.h"
#include "platform/grid.h"

#include "ui_salesform.h"

#include <QHash>
#include <QWidget>

#include <vector>

class QAction;
class QLabel;
class QMenu;

namespace bm {

// "Brindlemark Sales Accountant", not modal: the sales grid of a gathered month, with the monthly
// sales report shown over it. The toolbar gathers the month's sales on the cash or accrual basis,
// creates and loads reports, prints the report and (from the Print button's drop-down) the
// selected sales. Closing it lets it go: the next opening starts afresh.
class salesform : public QWidget, private Ui::salesform
{
    Q_OBJECT

public:
    explicit salesform(QWidget* parent = nullptr);
    ~salesform() override;

    Grid& sales() { return m_sales; }
    Grid& report() { return m_report; }
    bool reportshown() const;
    QString statustext() const;
    QAction* button(const QString& key) const { return m_buttons.value(key); }
    QMenu* printmenu() const { return m_printmenu; }
    // The period and basis of the last gathering ("" before the first), and how many records it
    // skipped for a date it could not read.
    const QString& gatheredperiod() const { return m_gatheredperiod; }
    int skipped() const { return m_skipped; }

    void Toolbar1_ButtonClick(const QString& key);
    void Toolbar1_ButtonMenuClick(const QString& key);
    // "Gather Data": the period and the basis asked, then the gathering.
    void loaddata();
    // "Create Report": the report of the gathered sales, gathered again first (on the same basis)
    // when the report period changed since.
    void processreport();
    void loadreport();
    void Form_Resize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void initializetoolbar();
    void initializereportgrid();
    void setstatustext(const QString& text);
    // Gathers the report period's sales on the basis; answers whether the grid holds any.
    bool gather(SalesBasis basis);
    void showreport(const std::vector<FeeReportLine>& rows);
    void hidereport();

    Grid m_sales;
    Grid m_report;
    QLabel* m_panel1 = nullptr;
    QMenu* m_printmenu = nullptr;
    QHash<QString, QAction*> m_buttons;
    QString m_gatheredperiod;
    SalesBasis m_basis = SalesBasis::Cash;
    int m_skipped = 0;
};

// The main menu's sales report command: the window, not modal (the open one brought to the front).
void showsalesform();
// The open window, or nullptr.
salesform* opensalesform();
// Closes the window when it is open (the main window's unload).
void unloadsalesform();

} // namespace bm
