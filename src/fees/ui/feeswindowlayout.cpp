#include "fees/ui/feeswindowlayout.h"

#include "platform/grid.h"
#include "platform/gridview.h"
#include "platform/twips.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPalette>
#include <QStackedWidget>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace bm {

void layoutfeeswindow(const FeesWindowParts& parts, double labelShare, double amountShare)
{
    const double dpi = screenDpi();
    QWidget* window = parts.toolbar.window();
    parts.toolbar.setFixedWidth(std::max(1, window->width() / 5));
    parts.layout.setSpacing(Twips(100).toPixels(dpi));
    parts.layout.setContentsMargins(0, 0, Twips(20).toPixels(dpi), 0);
    // The report grid has its size once the layout has run, which the stack gives both grids alike.
    parts.layout.activate();
    const int reportWidth = parts.stack.width();
    parts.report.setColWidth(0, Twips::fromPixels(static_cast<int>(std::lround(reportWidth * labelShare)), dpi));
    parts.report.setColWidth(1, Twips::fromPixels(static_cast<int>(std::lround(reportWidth * amountShare)), dpi));
    parts.reportview.applyColumnLayout();
}

void setupreportview(GridView& view, Grid& report)
{
    view.setGrid(&report);
    // The report has no fixed row: an empty header would stand above its title.
    view.horizontalHeader()->hide();
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette plain = view.palette();
    plain.setColor(QPalette::Highlight, plain.color(QPalette::Base));
    plain.setColor(QPalette::HighlightedText, plain.color(QPalette::Text));
    view.setPalette(plain);
}

} // namespace bm
