/*
 * Shows the accounting windows at several sizes and checks where the toolbar, grid and status bar
 * stand and how the report columns divide the width. expectLaidOut makes the checks common to the
 * windows; the other tests measure single columns and captions. Each test waits until its window
 * is exposed before it measures, because the controls have no settled places earlier.
 */
#include "fees/feeskit.h"

#include "support/controls.h"

#include "fees/ui/ebayfeesform.h"
#include "fees/ui/paypalform.h"
#include "fees/ui/salesform.h"
#include "support/headerfit.h"
#include "platform/gridview.h"

#include <QAction>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace bm::feelayout_test {

using feestest::FeesTest;
using FeeWindowLayout = FeesTest;

// The window's toolbar stands at the right, a fifth of the width, every button whole inside it; the
// grids fill the rest beside it, above the status bar.
void expectLaidOut(QWidget& form, const char* gridName)
{
    const QRect inner = form.rect();
    auto& bar = test::control<QToolBar>(form, "Toolbar1");
    auto& grid = test::control<GridView>(form, gridName);
    auto& status = test::control<QStatusBar>(form, "StatusBar1");
    // The controls may sit inside other widgets, so their corners are mapped into the window's
    // coordinates before the rectangles are compared.
    const QRect barRect(bar.mapTo(&form, QPoint(0, 0)), bar.size());
    const QRect gridRect(grid.mapTo(&form, QPoint(0, 0)), grid.size());
    const QRect statusRect(status.mapTo(&form, QPoint(0, 0)), status.size());
    // The fifth is a whole-number division, and one pixel either way is allowed: a window 1280
    // wide takes a toolbar of 255 to 257.
    EXPECT_NEAR(barRect.width(), inner.width() / 5, 1);
    EXPECT_LE(barRect.right(), inner.right());
    EXPECT_GT(barRect.right(), inner.right() - 10);
    EXPECT_EQ(barRect.top(), 0);
    EXPECT_EQ(gridRect.topLeft(), QPoint(0, 0));
    EXPECT_LT(gridRect.right(), barRect.left());
    EXPECT_GT(gridRect.width(), inner.width() / 2);
    EXPECT_EQ(statusRect.bottom(), inner.bottom());
    EXPECT_LE(gridRect.bottom(), statusRect.top());
    for (QAction* action : bar.actions()) {
        QWidget* button = bar.widgetForAction(action);
        // A failure here leaves only this helper; the calling test goes on with its next size or
        // window.
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << action->objectName().toStdString();
        // A button's geometry is relative to the toolbar, so it is held against the bar's own rect
        // and not against barRect.
        EXPECT_TRUE(bar.rect().contains(button->geometry())) << action->objectName().toStdString();
    }
}

TEST_F(FeeWindowLayout, EveryAccountingWindowLaysOutAtItsOwnSizeAndAt1280x800)
{
    // Holds functions that make a window, not windows, because each size starts with a new one.
    const std::vector<std::pair<std::function<std::unique_ptr<QWidget>()>, const char*>> windows = {
        {[] { return std::make_unique<ebayfeesform>(); }, "feesgrid"},
        {[] { return std::make_unique<paypalform>(); }, "palgrid"},
        {[] { return std::make_unique<salesform>(); }, "salesgrid"},
    };
    for (const auto& [make, gridName] : windows) {
        SCOPED_TRACE(gridName);
        // The empty QSize is not valid, so the resize is skipped and the window keeps the size it
        // gives itself.
        for (const QSize& size : {QSize(), QSize(1280, 800)}) {
            std::unique_ptr<QWidget> form = make();
            if (size.isValid())
                form->resize(size);
            form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
            expectLaidOut(*form, gridName);
        }
    }
}

TEST_F(FeeWindowLayout, TheReportsColumnsTakeTheirShareOfTheGridsWidthAsTheWindowResizes)
{
    ebayfeesform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const QSize& size : {QSize(760, 480), QSize(1280, 800)}) {
        form.resize(size);
        // Lets the waiting events run, so that the new size has reached the columns before they
        // are measured.
        QTest::qWait(0);
        auto& report = test::control<GridView>(form, "reportgrid");
        const int width = test::control<QWidget>(form, "gridStack").width();
        // With 1000 pixels the columns take 700 and 250, and a twentieth of the width stays free.
        EXPECT_NEAR(report.columnWidth(0), width * 0.7, 2);
        EXPECT_NEAR(report.columnWidth(1), width * 0.25, 2);
    }
}

TEST_F(FeeWindowLayout, TheSalesWindowShowsEveryCaptionWholeAndItsReportColumnsTakeTheirShare)
{
    salesform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto& sales = test::control<GridView>(form, "salesgrid");
    // Compared with an empty list so that a failure prints the captions that were cut.
    EXPECT_EQ(test::cutcaptions(*sales.horizontalHeader()), QStringList());
    for (const QSize& size : {QSize(900, 560), QSize(1280, 800)}) {
        form.resize(size);
        QTest::qWait(0);
        auto& report = test::control<GridView>(form, "reportgrid");
        const int width = test::control<QWidget>(form, "gridStack").width();
        // With 900 pixels the columns take 540 and 315, which again leaves a twentieth free.
        EXPECT_NEAR(report.columnWidth(0), width * 0.6, 2);
        EXPECT_NEAR(report.columnWidth(1), width * 0.35, 2);
    }
}

} // namespace bm::feelayout_test
