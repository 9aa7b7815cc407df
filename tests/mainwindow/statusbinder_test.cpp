#include "mainwindow/statusbinder.h"
#include "support/waitfor.h"

#include "core/busyscope.h"
#include "core/windowstate.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

namespace bm::statusbinder_test {
namespace {

class StatusBinding : public ::testing::Test
{
protected:
    StatusBinding()
        : binder({&browsertext, &progressBar, {{2, &panel2}, {4, &panel4}}, &tree, &grid}, ws)
    {
    }

    WindowState& ws = windowstate();
    QLineEdit browsertext;
    QProgressBar progressBar;
    QLabel panel2;
    QLabel panel4;
    QWidget window;
    QWidget& tree = *new QWidget(&window); // the pointer is set on parts of a window, not on a window
    QWidget& grid = *new QWidget(&window);
    StatusBinder binder;
};

TEST_F(StatusBinding, TheStatusLineAndPanelsFollowTheModelAndTypingIsTheModelsText)
{
    ws.status.setText(QStringLiteral("\"Paid\"  1,204 Records"));
    ws.status.setPanel(2, QStringLiteral("Jan-05-2025 10:11:12"));
    ws.status.setPanel(4, QStringLiteral("(1234)"));
    ws.status.setPanel(3, QStringLiteral("under the status line"));
    EXPECT_EQ(browsertext.text(), QStringLiteral("\"Paid\"  1,204 Records"));
    EXPECT_EQ(panel2.text(), QStringLiteral("Jan-05-2025 10:11:12"));
    EXPECT_EQ(panel4.text(), QStringLiteral("(1234)"));

    ws.status.setTextColor(QColor(0, 60, 0));
    EXPECT_EQ(browsertext.palette().color(QPalette::Text), QColor(0, 60, 0));
    ws.status.setTextColor(QColor());
    EXPECT_EQ(browsertext.palette().color(QPalette::Text), browsertext.palette().color(QPalette::ButtonText))
        << "idle, the system's button-text colour";
    ws.status.setEnabled(false);
    EXPECT_FALSE(browsertext.isEnabled());
    ws.status.setEnabled(true);

    browsertext.clear();
    QTest::keyClicks(&browsertext, QStringLiteral("www.example.com"));
    EXPECT_EQ(ws.status.text(), QStringLiteral("www.example.com"));
}

TEST_F(StatusBinding, TheProgressBarFollowsRangeValueVisibilityAndColours)
{
    const QColor defaultBar = progressBar.palette().color(QPalette::Highlight);
    const QColor defaultBack = progressBar.palette().color(QPalette::Base);
    const struct {
        const char* name;
        ProgressModel::State state;
        int shownValue;
        QColor bar, back; // as shown
    } cases[] = {
        {"transfer steps, light green",
         {0, 6, 4, true, QColor(150, 255, 150), QColor()},
         4,
         QColor(150, 255, 150),
         defaultBack},
        {"a count past the maximum shows a full bar",
         {0, 40, 41, true, QColor(50, 50, 250), QColor(1, 2, 3)},
         40,
         QColor(50, 50, 250),
         QColor(1, 2, 3)},
        {"hidden", {0, 100, 0, false, QColor(), QColor()}, 0, defaultBar, defaultBack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ws.progress.setState(c.state);
        EXPECT_EQ(progressBar.minimum(), c.state.minimum);
        EXPECT_EQ(progressBar.maximum(), c.state.maximum);
        EXPECT_EQ(progressBar.value(), c.shownValue);
        EXPECT_EQ(progressBar.isHidden(), !c.state.visible);
        EXPECT_EQ(progressBar.palette().color(QPalette::Highlight), c.bar);
        EXPECT_EQ(progressBar.palette().color(QPalette::Base), c.back);
    }
}

TEST_F(StatusBinding, AValueAloneMovesTheBarAtMostOnceAFewHundredthsOfASecondAndTheLastOneAlwaysArrives)
{
    // A long operation moves the value once per record: the bar repaints at once each time it can
    // show a move, so the values between are spaced out; an end of the range, a new range, a
    // visibility or a colour is shown at once, and the latest value follows when the event loop runs.
    ws.progress.setState({0, 10000, 0, true, QColor(50, 50, 250), QColor()});
    int shownChanges = 0;
    QObject::connect(&progressBar, &QProgressBar::valueChanged, [&] { ++shownChanges; });
    for (int v = 1; v < 10000; ++v)
        ws.progress.setValue(v);
    EXPECT_LT(shownChanges, 9999);
    EXPECT_TRUE(test::waitFor([&] { return progressBar.value() == 9999; }, 5000)) << "the latest value arrives";
    ws.progress.setValue(10000);
    EXPECT_EQ(progressBar.value(), 10000) << "the end of the range at once";
    ws.progress.setValue(5000);
    ws.progress.setVisible(false);
    EXPECT_TRUE(progressBar.isHidden()) << "a visibility at once";
    EXPECT_EQ(progressBar.value(), 5000);
}

TEST_F(StatusBinding, WhileBusyTheStatusLineChangesAtMostAFewTimesASecondAndTheLatestTextAlwaysArrives)
{
    // A long operation's steps (each transfer's states, each page) would each repaint the window:
    // while busy the texts between are left out, the latest follows when its time is up, and the
    // busy state's end shows it at once. Idle, each text is shown as it comes.
    int shown = 0;
    QObject::connect(&browsertext, &QLineEdit::textChanged, [&] { ++shown; });
    ws.busy.setBusy(true);
    QElapsedTimer loop;
    loop.start();
    for (int i = 1; i <= 100; ++i)
        ws.status.setText(QStringLiteral("Reading Seller List Page %1 of 100...").arg(i));
    // At most one text for each repaint interval the loop took (it takes moments; a loaded machine
    // may hold it longer), the first at once.
    const qint64 intervals = loop.elapsed() / StatusBinder::kBusyTextRepaintMs;
    EXPECT_LE(shown, 1 + intervals);
    EXPECT_LT(shown, 100);
    const QString last = QStringLiteral("Reading Seller List Page 100 of 100...");
    EXPECT_TRUE(test::waitFor([&] { return browsertext.text() == last; }, 5000)) << "the latest text arrives";
    ws.status.setText(QStringLiteral("Connected"));
    ws.status.setText(QStringLiteral("120 Auctions Processed"));
    ws.busy.setBusy(false);
    EXPECT_EQ(browsertext.text(), QStringLiteral("120 Auctions Processed")) << "the busy state's end shows it at once";

    shown = 0;
    for (int i = 1; i <= 5; ++i) {
        ws.status.setText(QStringLiteral("%1 Items Selected").arg(i));
        EXPECT_EQ(browsertext.text(), QStringLiteral("%1 Items Selected").arg(i));
    }
    EXPECT_EQ(shown, 5);
}

TEST_F(StatusBinding, PointersFollowTheModelAndComeBackWhenTheOperationEnds)
{
    {
        BusyScope busy;
        ws.pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
        EXPECT_TRUE(grid.testAttribute(Qt::WA_SetCursor));
        EXPECT_EQ(grid.cursor().shape(), Qt::WaitCursor);
        EXPECT_FALSE(tree.testAttribute(Qt::WA_SetCursor));
        ws.pointer.setShape(PointerTarget::FolderTree, PointerShape::Hourglass);
        EXPECT_EQ(tree.cursor().shape(), Qt::WaitCursor);
    }
    EXPECT_FALSE(grid.testAttribute(Qt::WA_SetCursor)) << "back to the default pointer";
    EXPECT_FALSE(tree.testAttribute(Qt::WA_SetCursor));
}

} // namespace
} // namespace bm::statusbinder_test
