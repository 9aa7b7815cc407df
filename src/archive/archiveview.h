#pragma once

#include <QObject>
#include <QString>

namespace bm {

class Grid;

// The archive view as the program sees it: the month file the archive grid holds whole, and its
// first scrollable column (the sideways scroll position its column layout keeps). Whether the grid
// stands in the record grid's place is the work area's (windowstate().workarea). The main window's
// archive grid view follows both.
class ArchiveView : public QObject
{
    Q_OBJECT

public:
    // The month file the archive grid holds whole; empty when it holds none (a month that failed
    // to load leaves the grid with less than its file).
    const QString& file() const { return m_file; }
    void setFile(const QString& file) { m_file = file; }
    int leftCol() const { return m_leftCol; }
    // The program's own change (a loaded layout): announced, for the view to scroll there.
    void setLeftCol(int col);
    // The view scrolled by the seller: kept without announcing it.
    void keepLeftCol(int col) { m_leftCol = col; }

Q_SIGNALS:
    void leftColChanged(int col);

private:
    QString m_file;
    int m_leftCol = 0;
};
ArchiveView& archiveview();

// The archive grid while the view shows it; nullptr while it is hidden.
Grid* shownarchivegrid();
// The month file the shown archive grid holds whole; empty while the view is hidden or holds none.
QString shownarchivefile();
// The record grid back in the archive grid's place.
void hidearchivegrid();
// Writes the shown month's column layout (Archive_Set.cfg) before the view gives way. A month that
// failed to load has a layout the seller never made, and writes nothing; a failed write keeps the
// layout the file last held, and the tree click that asked goes on.
void saveshownarchivecolumns();

// Back to a program that has not shown an archive: the view hidden, the archive grid an empty archive.
void resetArchive();

} // namespace bm
