#include "mainwindow/mainform.h"

#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "platform/gridview.h"

#include <QApplication>

namespace bm {

mainform::mainform(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainform"));
    setWindowTitle(QStringLiteral("Brindlemark"));
    m_fromgridView = new GridView(this);
    m_fromgridView->setObjectName(QStringLiteral("fromgrid"));
    setCentralWidget(m_fromgridView);
    resize(1100, 700);
    Form_Load();
}

void mainform::Form_Load()
{
    Grid& grid = fromgrid();
    grid.setFixedRows(1);
    setfromgridheaders();
    setfromgridcolwidths();
    setfromgridalignment();
    setcolumntypes();
    m_fromgridView->setGrid(&grid);
}

int runMainWindow(QApplication& app)
{
    mainform window;
    window.show();
    return app.exec();
}

} // namespace bm
