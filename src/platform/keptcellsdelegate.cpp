// The delegate that copies a cell painted before from its kept image.
#include "platform/keptcellsdelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>

#include <cmath>
#include <memory>

namespace bm {

namespace {

// The image the painter paints into: a window's own image, where the raster engine paints a view on
// the screen (or a picture of it). Anything else (a printer, another engine) gets no copies.
const QImage* screenImage(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    const QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    return static_cast<const QImage*>(device);
}

// A copy lands on whole pixels only where the painter moves by whole pixels, at one pixel a point:
// a text drawn elsewhere than where it was kept may fall on other fractions of a pixel.
bool movesByWholePixels(const QPainter& painter)
{
    const QTransform t = painter.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy())
           && painter.device() && painter.device()->devicePixelRatio() == 1.0;
}

// The colours a cell paints with are plain colours: a pattern or gradient would be laid from
// another origin in the kept image than on the screen.
bool plainColours(const QPalette& palette, const QBrush& background)
{
    if (background.style() != Qt::NoBrush && background.style() != Qt::SolidPattern)
        return false;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::Highlight, QPalette::Text,
                                         QPalette::HighlightedText, QPalette::Window, QPalette::WindowText}) {
            if (palette.brush(group, role).style() != Qt::SolidPattern)
                return false;
        }
    }
    return true;
}

} // namespace

bool KeptCellsDelegate::CellLook::operator==(const CellLook& other) const
{
    return widget == other.widget && style == other.style && size == other.size && state == other.state
           && features == other.features && alignment == other.alignment && elide == other.elide
           && direction == other.direction && position == other.position && format == other.format
           && viewBackground == other.viewBackground && text == other.text && font == other.font
           && background == other.background && palette == other.palette;
}

size_t qHash(const KeptCellsDelegate::CellLook& look, size_t seed)
{
    return qHashMulti(seed, look.text, look.size.width(), look.size.height(), look.state, look.features, look.alignment,
                      look.viewBackground, look.background.color().rgba(), look.widget);
}

void KeptCellsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // As the plain delegate paints, with the row's panel the view has painted under it.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    const auto* view = qobject_cast<const QAbstractItemView*>(widget);
    const QWidget* port = view ? view->viewport() : nullptr;
    const QImage* screen = painter ? screenImage(*painter) : nullptr;
    const bool keepable = port && screen && painter->device() == port && movesByWholePixels(*painter)
                          && painter->opacity() == 1.0 && painter->compositionMode() == QPainter::CompositionMode_SourceOver
                          && port->autoFillBackground() && !port->testAttribute(Qt::WA_StyleSheet)
                          && !view->testAttribute(Qt::WA_StyleSheet) && opt.icon.isNull()
                          && !(opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator))
                          && !opt.rect.isEmpty() && plainColours(opt.palette, opt.backgroundBrush);
    const QBrush viewBackground = keepable ? port->palette().brush(port->backgroundRole()) : QBrush();
    if (!keepable || viewBackground.style() != Qt::SolidPattern || !viewBackground.isOpaque()) {
        ++m_painted;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }

    CellLook look;
    look.widget = widget;
    look.style = style;
    look.text = opt.text;
    look.font = opt.font;
    look.palette = opt.palette;
    look.background = opt.backgroundBrush;
    look.viewBackground = viewBackground.color().rgba();
    look.size = opt.rect.size();
    look.state = static_cast<int>(opt.state);
    look.features = static_cast<int>(opt.features);
    look.alignment = static_cast<int>(opt.displayAlignment);
    look.elide = static_cast<int>(opt.textElideMode);
    look.direction = static_cast<int>(opt.direction);
    look.position = static_cast<int>(opt.viewItemPosition);
    look.format = static_cast<int>(screen->format());

    if (const QImage* kept = m_kept.object(look)) {
        ++m_copied;
        painter->drawImage(opt.rect.topLeft(), *kept);
        return;
    }

    // The cell painted into an image of the screen's format as the view paints it on the screen: its
    // background, the row's panel, then the item, with the view's painter's pen, font and hints.
    ++m_painted;
    auto image = std::make_unique<QImage>(opt.rect.size(), screen->format());
    image->fill(viewBackground.color());
    {
        QPainter cell(image.get());
        cell.setRenderHints(painter->renderHints());
        cell.setFont(painter->font());
        cell.setPen(painter->pen());
        cell.setBrush(painter->brush());
        cell.setBackground(painter->background());
        cell.setBackgroundMode(painter->backgroundMode());
        cell.setLayoutDirection(painter->layoutDirection());
        cell.translate(-opt.rect.topLeft());
        style->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &cell, widget);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, &cell, widget);
    }
    painter->drawImage(opt.rect.topLeft(), *image);
    const auto bytes = static_cast<qsizetype>(image->sizeInBytes());
    m_kept.insert(look, image.release(), bytes);
}

} // namespace bm
