// A cell of one line of plain text drawn as the common view item draws it, its text laid out and
// shaped once.
#include "platform/celltext.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include <cstring>
#include <optional>

namespace bm {

namespace {

// The styles that draw a view item by the common steps alone (their own background panel, then
// the text in the palette's colour) and lay its text out as the common style does. A style sheet,
// a proxy or a desktop's own style is another class and keeps its own drawing.
bool drawsCommonViewItem(const QStyle& style)
{
    const char* name = style.metaObject()->className();
    return std::strcmp(name, "QFusionStyle") == 0 || std::strcmp(name, "QWindowsStyle") == 0;
}

// Nothing but text, and no frame or editor drawn over it. With the picture's place above or below
// the text the style measures the text for the text's place; beside it the text takes the cell.
// A view that highlights the text only (not the whole cell) gives the text a place of its own,
// measured and aligned in the cell with whole pixels: such a cell stays the style's.
bool onlyText(const QStyleOptionViewItem& option)
{
    const QStyleOptionViewItem::ViewItemFeatures others =
        QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    return option.showDecorationSelected && !(option.features & others)
        && !(option.state & (QStyle::State_HasFocus | QStyle::State_Editing))
        && (option.decorationPosition == QStyleOptionViewItem::Left
            || option.decorationPosition == QStyleOptionViewItem::Right);
}

// Lays the layout's text out as one line `width` wide at the layout's origin; false when the text
// takes more than one line (a line separator in it).
bool layOutOneLine(QTextLayout& layout, int width)
{
    layout.beginLayout();
    bool one = true;
    if (QTextLine line = layout.createLine(); line.isValid()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
        one = !layout.createLine().isValid();
    }
    layout.endLayout();
    return one;
}

} // namespace

bool drawTextCell(QPainter& painter, const QStyleOptionViewItem& option)
{
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    if (!style || !drawsCommonViewItem(*style) || !onlyText(option))
        return false;
    style = style->proxy();

    // The text stands in the cell less the focus frame's margin and a pixel on either side,
    // aligned by its layout across that width and by its line's height down the cell.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    std::optional<QTextLayout> whole;
    std::optional<QTextLayout> cut;
    QPointF at;
    if (!option.text.isEmpty()) {
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(option.direction);
        textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
        // The glyphs the layout shapes are kept for the draw: without the cache, ending the layout
        // lets them go and the draw shapes the text a second time.
        whole.emplace(option.text, option.font);
        whole->setCacheEnabled(true);
        whole->setTextOption(textOption);
        if (!layOutOneLine(*whole, textRect.width()))
            return false;
        at = QPointF(textRect.x(), QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                                       whole->boundingRect().size().toSize(), textRect)
                                       .top());
        if (whole->lineAt(0).naturalTextWidth() > textRect.width()) {
            // A text too wide is cut to the width with the cell's elide mode, where the same line
            // still stands. QFontMetrics takes U+009C for the end of a variant of the text, which
            // the style does not: such a text stays the style's.
            if (option.text.contains(QChar(0x9c)))
                return false;
            cut.emplace(QFontMetrics(option.font).elidedText(option.text, option.textElideMode, textRect.width()),
                        option.font);
            cut->setCacheEnabled(true);
            cut->setTextOption(textOption);
            if (!layOutOneLine(*cut, textRect.width()))
                return false;
        }
    }

    painter.save();
    painter.setClipRegion(painter.hasClipping() ? painter.clipRegion() & option.rect : QRegion(option.rect));
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &painter, widget);
    if (whole) {
        QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter.setPen(option.palette.color(
            group, (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        (cut ? *cut : *whole).draw(&painter, at);
    }
    painter.restore();
    return true;
}

void TextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (drawTextCell(*painter, cell))
        return;
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

} // namespace bm
