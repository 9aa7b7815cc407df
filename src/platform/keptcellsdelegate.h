#pragma once

#include <QCache>
#include <QFont>
#include <QPalette>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

namespace bm {

// A delegate that keeps the image of each cell it painted. A cell painted again with everything its
// look depends on unchanged (text, font, size, state, alignment, colours, the view's background and
// style) is copied from its image instead of being laid out and drawn anew: shaping a cell's text
// several times over is most of what a cell's paint costs, and a window that shows the next record
// in the same grids paints mostly the same labels, amounts and empty cells again.
// The image holds the cell as the view paints it (the view's background, the row's panel, the item),
// drawn by the same style into an image of the screen's own format, so the copy puts the same pixels
// on the screen as a paint would. Where that cannot be promised (a picture or check box in the cell,
// a patterned or see-through background, a style sheet, a scaled screen, a paint by anything but the
// raster engine into an image, such as a printer's) the cell is painted as the plain delegate paints it.
class KeptCellsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // How many cell paints were copies of a kept image, and how many were painted anew.
    int copiedCells() const { return m_copied; }
    int paintedCells() const { return m_painted; }

    // What a cell's look depends on, beside the style's own state.
    struct CellLook {
        const QWidget* widget = nullptr;
        const void* style = nullptr;
        QString text;
        QFont font;
        QPalette palette;
        QBrush background;   // the item's own (the model's background colour)
        QRgb viewBackground = 0;
        QSize size;
        int state = 0;
        int features = 0;
        int alignment = 0;
        int elide = 0;
        int direction = 0;
        int position = 0;
        int format = 0;

        bool operator==(const CellLook& other) const;
    };

private:
    mutable QCache<CellLook, QImage> m_kept{4 << 20};   // bytes of images
    mutable int m_copied = 0;
    mutable int m_painted = 0;
};

size_t qHash(const KeptCellsDelegate::CellLook& look, size_t seed = 0);

} // namespace bm
