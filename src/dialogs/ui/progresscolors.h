#pragma once

#include <QColor>

class QProgressBar;

namespace bm {

// Progress bar colours; an invalid colour leaves that colour unchanged. A null bar is ignored.
void setprogresscolors(QProgressBar* bar, const QColor& bar_colour, const QColor& back_colour);

} // namespace bm
