#pragma once

#include "fees/statussummary.h"
#include "platform/grid.h"

#include "ui_summaryform.h"

#include <QDialog>

#include <vector>

namespace bm {

// "Status Summary": one line per status folder of its sold records and their subtotals, one for all
// running records; a double-click on a line opens its folder in the main window.
class summaryform : public QDialog, private Ui::summaryform
{
    Q_OBJECT

public:
    explicit summaryform(QWidget* parent = nullptr);

    // The lines into the grid (row 0 the headings).
    void fill(const std::vector<SummaryLine>& lines);
    Grid& grid() { return m_grid; }
    void summarygrid_DblClick();
    // The folder a double-click chose ("" when none).
    const QString& chosenfolder() const { return m_chosen; }

private:
    Grid m_grid;
    std::vector<SummaryLine> m_lines;
    QString m_chosen;
};

// The main menu's "S&tatus Summary": asks first, saves the shown folder, builds the summary and
// shows it; a double-click on a folder's line shows that folder through `showfolder`.
void showsummaryform(const std::function<bool(const QString&)>& showfolder);

} // namespace bm
