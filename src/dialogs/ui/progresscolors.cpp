#include "dialogs/ui/progresscolors.h"

#include <QPalette>
#include <QProgressBar>

namespace bm {

void setprogresscolors(QProgressBar* bar, const QColor& bar_colour, const QColor& back_colour)
{
    if (bar == nullptr || (!bar_colour.isValid() && !back_colour.isValid()))
        return;
    // The styles paint the filled part with Highlight and the groove with Base (some with Window).
    QPalette palette = bar->palette();
    if (bar_colour.isValid())
        palette.setColor(QPalette::Highlight, bar_colour);
    if (back_colour.isValid()) {
        palette.setColor(QPalette::Base, back_colour);
        palette.setColor(QPalette::Window, back_colour);
    }
    bar->setPalette(palette);
}

} // namespace bm
