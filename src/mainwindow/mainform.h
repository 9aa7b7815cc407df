#pragma once

#include "dialogs/ui/imagelist.h"
#include "ui_mainform.h"

#include <QMainWindow>

#include <memory>

class QApplication;

namespace bm {

class ArchiveBinder;
class CommandsBinder;
class GridBinder;
class GridView;
class InventoryBinder;
class MainTimers;
class PlaceBinder;
class RecordGridEvents;
class RunningCopyLock;
enum class WindowStartStep;
class StatusBinder;
class TreeBinder;
class WorkArea;
struct WindowGeometry;

// The main window: the form of mainform.ui (folder tree, record grid, toolbar, menu bar, status
// bar, browser pane), one binder per area that ties its widgets to the window-state models, and its
// load and unload events. The commands of most buttons and menu items come later.
class mainform : public QMainWindow, private Ui::mainform
{
    Q_OBJECT

public:
    explicit mainform(QWidget* parent = nullptr);
    ~mainform() override;

    // The unload event: Cancel set to 1 keeps the window open (the backup offer was cancelled).
    void Form_Unload(int& cancel);
    // The load event: answers false when the program is to end without showing the window.
    bool Form_Load();
    GridView* fromgridView() const { return m_fromgridView; }
    TreeBinder& treeBinder() const { return *m_treeBinder; }
    CommandsBinder& commandsBinder() const { return *m_commandsBinder; }
    GridBinder& gridBinder() const { return *m_gridBinder; }
    // The work area: view modes, layout, browser pane and address line.
    WorkArea& workArea() const { return *m_workArea; }
    // The inventory grid in the work area.
    InventoryBinder& inventoryBinder() const { return *m_inventoryBinder; }
    // The archive month grid in the work area.
    ArchiveBinder& archiveBinder() const { return *m_archiveBinder; }
    // The picture lists: the folder tree's, the toolbar's and record grid's, and the one other windows' toolbars
    // borrow; the windows that show the same pictures read them in pictureLists().
    ImageList& ImageList1 = pictureLists().ImageList1;
    ImageList& ImageList2 = pictureLists().ImageList2;
    ImageList& ImageList3 = pictureLists().ImageList3;
    // True when a step ended the program on an error it could not go on from.
    bool endedOnError() const { return m_ending; }
    MainTimers& timers() const { return *m_timers; }

    // The window's own steps of the start-up (initprogram), taken while it is still hidden: each
    // step as the sequence reaches it, and what the steps are made of.
    void takeStartStep(WindowStartStep step);
    void setbrowsersilent();
    void hidebrowserpane();
    // The pictures of the tree, the toolbar and the grids, installed first where they are missing.
    void loadicons();
    // Builds the toolbar from its table; a toolbar that cannot be built is told and ends the program.
    void inittoolbar();
    void setmainwindowgeometry(const WindowGeometry& geometry);
    // Measured on the window's client area, which holds its size as soon as it is set: the child
    // widgets are laid out only when the window is shown, after the start-up has read it.
    int mainwindowinnerheight() const; // twips

    // The record grid's own events: a header click (block sort, group sort on "EI") and a right
    // click on a record cell ("Rating", "UserID": the feedback sorts; "Status": its colour). Grid
    // rows count from the key row.
    void fromgridBeforeSort(int col, bool& cancel);
    void fromgridRightClick(int row, int col);
    // Asks for a status's colour and records it; the rows in view show it at once.
    void choosestatuscolor(const QString& status);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillHooks();
    void onGridMouseDown(int button, int shift, int x, int y);

    GridView* m_fromgridView = nullptr;
    TreeBinder* m_treeBinder = nullptr;
    CommandsBinder* m_commandsBinder = nullptr;
    StatusBinder* m_statusBinder = nullptr;
    GridBinder* m_gridBinder = nullptr;
    WorkArea* m_workArea = nullptr;
    InventoryBinder* m_inventoryBinder = nullptr;
    ArchiveBinder* m_archiveBinder = nullptr;
    MainTimers* m_timers = nullptr;
    RecordGridEvents* m_gridEvents = nullptr;
    PlaceBinder* m_placeBinder = nullptr;
    std::unique_ptr<RunningCopyLock> m_lock;
    bool m_skipshutdownsave = false;
    bool m_ending = false;
};

// Creates the main window, runs its load event, shows it and runs the event loop.
int runMainWindow(QApplication& app);

} // namespace bm
