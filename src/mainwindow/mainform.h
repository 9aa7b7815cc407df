#pragma once

#include <QMainWindow>

#include <memory>

class QApplication;
class QLabel;

namespace bm {

class GridView;
class RunningCopyLock;

// The main window. For now it shows the record grid of the shown folder and a status line; the
// tree, toolbar, browser pane and menus come with the main window's own work.
class mainform : public QMainWindow
{
    Q_OBJECT

public:
    explicit mainform(QWidget* parent = nullptr);
    ~mainform() override;

    // The load event: answers false when the program is to end without showing the window.
    bool Form_Load();
    GridView* fromgridView() const { return m_fromgridView; }
    // True when a step ended the program on an error it could not go on from.
    bool endedOnError() const { return m_ending; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Unload(int& cancel);
    void fillHooks();

    GridView* m_fromgridView = nullptr;
    QLabel* m_browsertext = nullptr;
    std::unique_ptr<RunningCopyLock> m_lock;
    bool m_skipshutdownsave = false;
    bool m_ending = false;
};

// Creates the main window, runs its load event, shows it and runs the event loop.
int runMainWindow(QApplication& app);

} // namespace bm
