#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace bm {

class GridBinder;
class GridView;
class WorkArea;

// The archive grid in the main window's work area: a view `archivegrid` over the archive's grid, in
// the record grid's place, shown in its stead exactly while the archive view is open (archiveview()).
// It shows a month as it is stored: nothing is typed into it, its rows are chosen (for Delete), its
// columns moved and sized (saved in Archive_Set.cfg when the seller leaves the month), and a header
// click sorts it on screen. The look is the archive's own: 8-point text, every second row pale blue
// RGB(200,220,230), chosen rows RGB(200,250,250) with black text, a key row 450 twips high whose
// captions wrap onto its two lines.
class ArchiveBinder : public QObject
{
    Q_OBJECT

public:
    ArchiveBinder(QWidget& frame, GridView& fromgridView, WorkArea& workArea, QObject* parent = nullptr);

    GridView& view() const { return *m_view; }

private:
    void follow(bool shown);

    GridView* m_view = nullptr;
    GridBinder* m_binder = nullptr;
    QPointer<GridView> m_fromgridView;
};

} // namespace bm
