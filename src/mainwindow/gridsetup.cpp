#include "mainwindow/gridsetup.h"

#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/refreshbook.h"
#include "mainwindow/recorddecoration.h"
#include "platform/grid.h"

namespace bm {

void initgrids()
{
    Grid& shown = fromgrid();
    shown.setFixedRows(1);
    setfromgridheaders();
    setfromgridcolwidths();
    setfromgridalignment();
    Grid& work = togrid();
    work.setFixedRows(1);
    setdefaultcolumns();
    setdefaultwidths();
    setdefaultalignments();
    loadstorewin();
    loadstatuscolors();
}

} // namespace bm
