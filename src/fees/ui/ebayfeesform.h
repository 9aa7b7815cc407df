#pragma once

#include "fees/feereport.h"
#include "fees/feerowreader.h"
#include "platform/grid.h"

#include "ui_ebayfeesform.h"

#include <QDialog>
#include <QHash>

#include <memory>
#include <vector>

class QAction;
class QLabel;

namespace bm {

// "Brindlemark Fees Accountant - eBay Fees": the fee ledger, with the monthly report shown over it.
// The toolbar downloads fees, applies them to a folder's records, makes and loads reports.
class ebayfeesform : public QDialog, private Ui::ebayfeesform
{
    Q_OBJECT

public:
    explicit ebayfeesform(QWidget* parent = nullptr);
    ~ebayfeesform() override;

    Grid& ledger() { return m_ledger; }
    Grid& report() { return m_report; }
    bool reportshown() const;
    QString statustext() const;
    QAction* button(const QString& key) const { return m_buttons.value(key); }

    void Toolbar1_ButtonClick(const QString& key);
    void getfees();
    // The Stop button: sets feesstop and gives up the page being fetched.
    void stopdownload();
    void applytogrid();
    void generatereport();
    void loadreport();
    void feesgrid_AfterSelChange();
    void deleteselectedfees();
    void disablestuff();
    void done(int result) override;
    // The layout: the toolbar a fifth of the width at the right, the grids beside it, the report's
    // two columns 0.7 and 0.25 of its width.
    void Form_Resize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initializetoolbar();
    // Sets the ledger grid up and loads the ledger file (a damaged one is kept aside).
    void initializefeesgrid();
    // The report to its month's file; a failure is told in the status bar only.
    void savereport(const std::vector<FeeReportLine>& lines);
    void setstatustext(const QString& text);
    void showreport(const std::vector<FeeReportLine>& lines, Twips headingHeight);
    void hidereport();
    void setbusy(bool busy);
    void setreportperiod();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Grid m_ledger;
    Grid m_report;
    QLabel* m_panel1 = nullptr;
    QHash<QString, QAction*> m_buttons;
    std::unique_ptr<FeeRowReader> m_reader;
    bool m_applybusy = false;
    bool m_closed = false;
};

// The main menu's eBay fees command: the window, modal.
void showebayfeesform();

} // namespace bm
