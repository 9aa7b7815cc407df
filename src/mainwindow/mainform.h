#pragma once

#include "mainwindow/imagelist.h"
#include "ui_mainform.h"

#include <QMainWindow>

#include <memory>

class QApplication;

namespace bm {

class CommandsBinder;
class GridBinder;
class GridView;
class RunningCopyLock;
class StatusBinder;
class TreeBinder;

// The main window: the form of mainform.ui (folder tree, record grid, toolbar, menu bar, status
// bar), one binder per area that ties its widgets to the window-state models, and its load and
// unload events. The browser pane and the commands of most buttons and menu items come later.
class mainform : public QMainWindow, private Ui::mainform
{
    Q_OBJECT

public:
    explicit mainform(QWidget* parent = nullptr);
    ~mainform() override;

    // The load event: answers false when the program is to end without showing the window.
    bool Form_Load();
    GridView* fromgridView() const { return m_fromgridView; }
    TreeBinder& treeBinder() const { return *m_treeBinder; }
    CommandsBinder& commandsBinder() const { return *m_commandsBinder; }
    GridBinder& gridBinder() const { return *m_gridBinder; }
    // The picture lists: the folder tree's, and the toolbar's and record grid's.
    ImageList ImageList1;
    ImageList ImageList2;
    // True when a step ended the program on an error it could not go on from.
    bool endedOnError() const { return m_ending; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Unload(int& cancel);
    void fillHooks();

    GridView* m_fromgridView = nullptr;
    TreeBinder* m_treeBinder = nullptr;
    CommandsBinder* m_commandsBinder = nullptr;
    StatusBinder* m_statusBinder = nullptr;
    GridBinder* m_gridBinder = nullptr;
    std::unique_ptr<RunningCopyLock> m_lock;
    bool m_skipshutdownsave = false;
    bool m_ending = false;
};

// Creates the main window, runs its load event, shows it and runs the event loop.
int runMainWindow(QApplication& app);

} // namespace bm
