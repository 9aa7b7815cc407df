#pragma once

#include <QMainWindow>

class QApplication;

namespace bm {

class GridView;

// The main window. For now it shows the record grid of the shown folder; the tree, toolbar,
// browser pane and menus come with the main window's own work.
class mainform : public QMainWindow
{
    Q_OBJECT

public:
    explicit mainform(QWidget* parent = nullptr);

    GridView* fromgridView() const { return m_fromgridView; }

private:
    void Form_Load();

    GridView* m_fromgridView = nullptr;
};

// Creates the main window, shows it and runs the event loop.
int runMainWindow(QApplication& app);

} // namespace bm
