#pragma once

#include "platform/grid.h"
#include "reports/reportmatch.h"
#include "reports/reportsearch.h"
#include "ui_reportform.h"

#include <QDialog>
#include <QMenuBar>
#include <QString>

namespace bm {

class reportsetupform;

// \Config\reporttool.cfg: the last criteria (field, the six options, value, From date).
QString reporttoolconfigpath();
// The vendor's help page on the report tool.
QString reporttoolhelppage();

// "Brindlemark Report Tool": one criterion (Combo1 field, the comparison Option1/2/3/6, the
// value Combo2) and a period (From Label2, To Label4, by Auction End Option4 or Status Date
// Option5); Start/Stop (Command1) searches every status folder and the archives of the period's
// years into the result grid `reportgrid`, with the totals in StatusBar2; Create Report (Command3)
// writes the research report of the selected results through the layout chooser.
class reportform : public QDialog, private Ui::reportform
{
    Q_OBJECT

public:
    explicit reportform(QWidget* parent = nullptr);
    ~reportform() override;

    void Form_Load();
    void Form_Unload();
    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Label2_Click();
    void Label4_Click();
    void closewin_Click();
    void srch_Click();

    void fillcombo();
    void loadstatuses();
    bool notincombo2(const QString& text) const;
    void loadshippers();
    void loadpayers();
    void savereportconfig();
    void loadreportconfig();

    void runreport();
    void showtotalsall();
    void showtotals();
    void writehtmlreport();

    // The criterion as the controls show it now.
    ReportCriterion criterion() const;
    // 0 none, 1 "=", 2 "=>", 3 "<=", 4 "Contains".
    int comparisonIndex() const;
    bool running() const { return m_running; }
    Grid& grid() { return m_grid; }
    const Grid& grid() const { return m_grid; }
    GridView& gridView() { return *reportgrid; }

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's side of a search run.
    ReportSearchSink searchSink();
    void pickDate(QLabel* label, bool isFrom);
    // The value list from a list file, its first entry chosen; empty without the file.
    void fillvaluelist(const QString& path);
    void setStatusText(const QString& text);

    Grid m_grid;
    bool m_running = false;
    bool m_stopAsked = false;
    bool m_closeAfterRun = false;
    bool m_findinprogress = false;
    QMenuBar* m_menu = nullptr;
    reportsetupform* m_chooser = nullptr;
};

// The main menu's "&Report Tool": the report tool, modal over the active window.
void showreportform();

} // namespace bm
