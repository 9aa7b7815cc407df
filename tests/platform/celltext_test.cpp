// A cell of one line of plain text drawn with its text laid out once: the window shows the pixels
// the style's own drawing of the cell shows, and every other kind of cell is left to the style.
#include "platform/celltext.h"

#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

// Draws each cell as drawTextCell does where it takes the cell, and notes the rows it took.
class NotingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The copy is filled from the index first, because drawTextCell works from the option alone.
    // The fallback gets the untouched option, since the base class fills in its own copy.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (bm::drawTextCell(*painter, cell))
            own.insert(index.row());
        else
            QStyledItemDelegate::paint(painter, option, index);
    }
    // Mutable because paint is const. It holds rows, not cells: one cell taken in either column is
    // enough to note the row, and painting again adds nothing.
    mutable std::set<int> own;
};

// One text with its look, and whether drawTextCell is expected to take it. An empty look leaves
// the item with the model's defaults.
struct Case {
    const char* what;
    QString text;
    std::function<void(QStandardItem&)> look;
    bool drawnOwn;
};

// The place in this list is the row in the model, so a case put in before the end moves the rows
// behind it, and the two row constants below must follow.
const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"a short text", QStringLiteral("Item 1234"), {}, true},
        {"a text wider than the narrow column", QStringLiteral("A description longer than the column"), {}, true},
        {"right-aligned amount", QStringLiteral("$1,234.56"),
         [](QStandardItem& i) { i.setTextAlignment(Qt::AlignRight | Qt::AlignVCenter); }, true},
        {"centred, cut", QStringLiteral("centred text that is cut"),
         [](QStandardItem& i) { i.setTextAlignment(Qt::AlignCenter); }, true},
        {"at the top", QStringLiteral("top"), [](QStandardItem& i) { i.setTextAlignment(Qt::AlignLeft | Qt::AlignTop); },
         true},
        {"at the bottom, right", QStringLiteral("bottom"),
         [](QStandardItem& i) { i.setTextAlignment(Qt::AlignRight | Qt::AlignBottom); }, true},
        {"a text colour", QStringLiteral("red text"), [](QStandardItem& i) { i.setForeground(QColor(Qt::red)); }, true},
        {"a background", QStringLiteral("on yellow"), [](QStandardItem& i) { i.setBackground(QColor(Qt::yellow)); },
         true},
        {"bold", QStringLiteral("Sub Total"),
         [](QStandardItem& i) {
             // Weight is the one attribute set; the delegate resolves the rest, such as family and
             // size, from the view's font.
             QFont bold;
             bold.setBold(true);
             i.setFont(bold);
         },
         true},
        {"accents and a dash", QStringLiteral("Caf\u00e9 \u2013 se\u00f1or"), {}, true},
        {"disabled", QStringLiteral("greyed"), [](QStandardItem& i) { i.setEnabled(false); }, true},
        {"empty on a background", QString(), [](QStandardItem& i) { i.setBackground(QColor(Qt::cyan)); }, true},
        // Left to the style:
        {"two lines", QStringLiteral("first\nsecond"), {}, false},
        {"a check box", QStringLiteral("checked"),
         [](QStandardItem& i) {
             // The check state gives the cell an indicator beside its text, so it no longer counts
             // as plain text.
             i.setCheckable(true);
             i.setCheckState(Qt::Checked);
         },
         false},
    };
    return all;
}

constexpr int kSelectedRow = 1; // the text cut in the narrow column
// The current cell has a focus frame and so goes to the style. Choosing a row that is left to the
// style anyway keeps the expected set of rows unchanged.
constexpr int kCurrentRow = 12; // two lines

// Shows each case twice in one table, in a column of 70 pixels and in one of 260, so that longer
// texts appear both cut and whole under the same conditions.
class TextCells : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.setColumnCount(2);
        for (const Case& c : cases()) {
            QList<QStandardItem*> row;
            for (int col = 0; col < 2; ++col) {
                auto* item = new QStandardItem(c.text);
                // Calling an empty std::function would throw.
                if (c.look)
                    c.look(*item);
                row << item;
            }
            // The model takes ownership of the items.
            model.appendRow(row);
        }
        view.setModel(&model);
        view.setWordWrap(false);
        view.setAlternatingRowColors(true);
        view.verticalHeader()->hide();
        view.setColumnWidth(0, 70);
        view.setColumnWidth(1, 260);
        // All rows have to be visible, since the comparison reads pixels from the window. The
        // columns take 330 of the 360 pixels of width, and 40 pixels of height are left over for
        // the frame.
        view.resize(360, 40 + view.rowHeight(0) * int(cases().size()));
        // Selected without being the current cell, whose focus frame leaves it to the style.
        view.setCurrentIndex(model.index(kCurrentRow, 0));
        // Selects both cells of the row through the selection model, which leaves the current cell
        // where it was.
        view.selectionModel()->select(model.index(kSelectedRow, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view.show();
        // Grabbing a window that is not yet on the screen would give no meaningful picture.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Installs the delegate, paints and returns the window's pixels. repaint() paints before it
    // returns, so a noting delegate's rows are complete by then. The view does not own the
    // delegate, and it stays installed until the caller replaces it or takes it off.
    QImage shownWith(QAbstractItemDelegate& delegate)
    {
        view.setItemDelegate(&delegate);
        view.viewport()->repaint();
        return view.screen()->grabWindow(view.winId()).toImage();
    }

    // The cases whose row the two images show differently.
    std::vector<std::string> rowsThatDiffer(const QImage& a, const QImage& b)
    {
        std::vector<std::string> differ;
        // visualRect counts from the viewport, the images from the window's corner; the offset
        // turns one into the other.
        const QPoint offset = view.viewport()->mapTo(&view, QPoint(0, 0));
        for (int r = 0; r < int(cases().size()); ++r) {
            const QRect row = view.visualRect(model.index(r, 0)).united(view.visualRect(model.index(r, 1))).translated(offset);
            if (a.copy(row) != b.copy(row))
                differ.push_back(cases()[r].what);
        }
        return differ;
    }

    QStandardItemModel model;
    QTableView view;
};

TEST_F(TextCells, TheWindowShowsWhatTheStyleDrawsAndOnlyPlainOneLineCellsAreDrawnOwn)
{
    // Comes to rows 0 to 11; the two-line row 12 and the check box row 13 stay out.
    std::set<int> own;
    for (int r = 0; r < int(cases().size()); ++r) {
        if (cases()[r].drawnOwn)
            own.insert(r);
    }
    // Between them the three views cut the text at the right, in the middle and at the left, and
    // one of them mirrors the layout.
    const struct {
        const char* style;
        Qt::LayoutDirection direction;
        Qt::TextElideMode elide;
    } views[] = {
        {"Fusion", Qt::LeftToRight, Qt::ElideRight},
        {"Fusion", Qt::RightToLeft, Qt::ElideMiddle},
        {"Windows", Qt::LeftToRight, Qt::ElideLeft},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(std::string(v.style) + (v.direction == Qt::RightToLeft ? ", right to left" : ""));
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(v.style)));
        // The factory returns null for a style this platform does not offer.
        ASSERT_NE(style, nullptr);
        view.setStyle(style.get());
        view.setLayoutDirection(v.direction);
        view.setTextElideMode(v.elide);
        NotingDelegate noting;
        QStyledItemDelegate plain;
        const QImage drawn = shownWith(noting);
        const QImage byStyle = shownWith(plain);
        EXPECT_EQ(noting.own, own);
        // Names the differing cases for the reader of a failure; the comparison of whole images
        // after it also covers what lies outside the rows.
        EXPECT_EQ(rowsThatDiffer(drawn, byStyle), std::vector<std::string>{});
        EXPECT_EQ(drawn, byStyle);
        // Neither the delegates nor the style belong to the view, and all of them end with this
        // round of the loop, so they are taken off first.
        view.setItemDelegate(nullptr);
        view.setStyle(nullptr);
    }
}

TEST_F(TextCells, AStyleSheetOrAProxyStyleKeepsItsOwnDrawing)
{
    NotingDelegate noting;
    view.setStyleSheet(QStringLiteral("QTableView { color: navy; }"));
    // The picture is not needed here; the call serves to make the delegate paint.
    shownWith(noting);
    EXPECT_EQ(noting.own, std::set<int>{}) << "under a style sheet";

    // Removed so that the second half tests the proxy alone, with the notes emptied for the same
    // reason.
    view.setStyleSheet(QString());
    noting.own.clear();
    // The proxy takes ownership of the Fusion style it wraps, so deleting the proxy frees both.
    auto* proxy = new QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    view.setStyle(proxy);
    shownWith(noting);
    EXPECT_EQ(noting.own, std::set<int>{}) << "under a proxy";
    view.setItemDelegate(nullptr);
    view.setStyle(nullptr);
    // The view does not own its style, so the proxy is deleted by hand, after the view has let go
    // of it.
    delete proxy;
}

// The delegate itself: its cells look as the plain delegate draws them.
TEST_F(TextCells, TheDelegateDrawsWhatThePlainDelegateDraws)
{
    std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    view.setStyle(style.get());
    bm::TextCellDelegate delegate;
    QStyledItemDelegate plain;
    const QImage drawn = shownWith(delegate);
    // Whole windows are compared, so the rows that the delegate leaves to the style are covered
    // too.
    EXPECT_EQ(drawn, shownWith(plain));
    view.setItemDelegate(nullptr);
    view.setStyle(nullptr);
}

// A view that highlights a cell's text only, not the whole cell (a tree that selects cells, not rows,
// under a style that says so),
// gives the text a place of its own inside the cell: a centred text stands where the style puts it,
// in a column of an odd width and of an even one.
TEST(TextCellsInATree, HighlightingTheTextOnlyCentredTextsStandWhereTheStylePutsThem)
{
    const QStringList texts = {QStringLiteral("Item 1234"), QStringLiteral("Brass ship's clock"),
                               QStringLiteral("4500123401"), QStringLiteral("24.50"), QStringLiteral("Sub Total")};
    QStandardItemModel model;
    model.setColumnCount(2);
    for (const QString& text : texts) {
        // Five texts in two alignments make ten rows.
        for (Qt::Alignment align : {Qt::Alignment(Qt::AlignCenter), Qt::AlignHCenter | Qt::AlignBottom}) {
            QList<QStandardItem*> row;
            for (int col = 0; col < 2; ++col) {
                row << new QStandardItem(text);
                row.back()->setTextAlignment(align);
            }
            model.appendRow(row);
        }
    }
    std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(style, nullptr);
    QTreeView view;
    view.setStyle(style.get());
    view.setModel(&model);
    // Without room for branch marks, the first column's text has the full width of its cell.
    view.setRootIsDecorated(false);
    view.setSelectionBehavior(QAbstractItemView::SelectItems);
    view.setWordWrap(false);
    view.header()->hide();
    // Otherwise the last column would grow to fill the 380 pixels and lose its even width of 174.
    view.header()->setStretchLastSection(false);
    // Margins aside, a text 60 pixels wide leaves 113 over here and 114 in the next column. Half
    // of 113 is not whole, so the rounding has to match the style's; with a text of odd width it
    // is the other column that tests it.
    view.setColumnWidth(0, 173);
    view.setColumnWidth(1, 174);
    view.resize(380, 20 + view.sizeHintForRow(0) * model.rowCount());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto shownWith = [&view](QAbstractItemDelegate& delegate) {
        view.setItemDelegate(&delegate);
        view.viewport()->repaint();
        return view.screen()->grabWindow(view.winId()).toImage();
    };
    bm::TextCellDelegate delegate;
    QStyledItemDelegate plain;
    const QImage drawn = shownWith(delegate);
    const QImage byStyle = shownWith(plain);
    QStringList differ;
    const QPoint offset = view.viewport()->mapTo(&view, QPoint(0, 0));
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int col = 0; col < 2; ++col) {
            // Compared cell by cell, unlike the table's rows, so that a failure can name the
            // column width at fault.
            const QRect cell = view.visualRect(model.index(r, col)).translated(offset);
            if (drawn.copy(cell) != byStyle.copy(cell))
                differ << QStringLiteral("%1 (%2 px)").arg(model.item(r, col)->text()).arg(view.columnWidth(col));
        }
    }
    EXPECT_EQ(differ, QStringList{});
    EXPECT_EQ(drawn, byStyle);
    // The delegates are declared after the view and so are destroyed before it; they are taken off
    // while they still exist.
    view.setItemDelegate(nullptr);
    view.setStyle(nullptr);
}

} // namespace
