#include "mainwindow/windowkit.h"
#include "web/webtestenv.h"

#include "buyers/ui/feedbackforms.h"
#include "core/folderstore.h"
#include "platform/tablefile.h"
#include "platform/windowplace.h"
#include "web/webglobals.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QMenu>

namespace bm::feedbackcommands_test {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

// The feedback commands as the seller reaches them on the assembled main window, against the
// simulator's demo seller: the menu items with the mouse, the selector and the <LISTOFITEMS>
// dialog with mouse and keys, and the Feedback Data window that the downloads open.
class FeedbackCommands : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        setDesktopFolderForTests(bm::test::dataHome() + QStringLiteral("/Desktop"));
        window = std::make_unique<mainform>();
        {
            ScriptedDialogHost host;
            host.expectMessage("Brindlemark Disclaimer", test::containing(QStringLiteral("disclaimer")), MsgResult::Yes);
            ASSERT_TRUE(window->Form_Load());
        }
        useDemoSeller();
        // Loaded again on the test's clock: the demo's sales and feedback lie before it.
        sim->loadScenario(QStringLiteral("demo"));
        readyForSignIn();
        window->resize(1100, 750);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        unloadfeedbackform();
        window.reset();
        setDesktopFolderForTests(QString());
        WebTest::TearDown();
    }
    void chooseByMouse(const char* key) { test::chooseByMouse(*window, key); }
    int leftOnEBay(const QString& itemnumber) const
    {
        int n = 0;
        const sim::World w = sim->state();
        for (const sim::SimFeedback& f : w.feedback)
            n += f.from == w.sellerid && f.itemnumber == itemnumber ? 1 : 0;
        return n;
    }
    static int record(const char* itemnumber, const char* userid)
    {
        Grid& grid = fromgrid();
        grid.setRows(grid.Rows() + 1);
        const int row = grid.Rows() - 1;
        grid.setText(row, u"Item #", QString::fromUtf8(itemnumber));
        grid.setText(row, u"UserID", QString::fromUtf8(userid));
        grid.setText(row, u"Key", QString::number(row));
        return row;
    }

    std::unique_ptr<mainform> window;
};

// Neutral feedback for two rows chosen with Ctrl+click: the Edit menu's item opens the selector, the
// seller picks the type and types the comment, confirms twice; then File > Retrieve Feedback >
// Retrieve Feedback Left shows the Feedback Data window with both, and the rows keep their marks.
TEST_F(FeedbackCommands, FeedbackLeftFromTheEditMenuIsShownByTheDownloadOfFeedbackLeft)
{
    record("110245770201", "camera_doc");
    record("110245770202", "vintagevault77");
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    loadfolder(g().currentfolderkey);
    auto& view = test::control<GridView>(*window, "fromgrid");
    test::clickGridRow(view, 0);
    test::clickGridRow(view, 1, Qt::ControlModifier);
    ASSERT_EQ(fromgrid().SelectedRows(), 2);

    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("feedbackselectorform"), [](QDialog& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(&test::control<QRadioButton>(d, "Option2"), Qt::LeftButton);
        auto& comment = test::control<QComboBox>(d, "Combo1");
        QTest::mouseClick(comment.lineEdit(), Qt::LeftButton);
        QTest::keyClick(comment.lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(comment.lineEdit(), QStringLiteral("Slow to pay & quiet"));
        QTest::mouseClick(&test::control<QPushButton>(d, "Command2"), Qt::LeftButton);
        return d.result();
    });
    host.expectMessage(QStringLiteral("Confirm Leave Feedback"), QStringLiteral("Leave Neutral Feedback for Selected Users ?"),
                       MsgResult::Yes);
    host.expectMessage(QStringLiteral("Confirm Leave Feedback"),
                       QStringLiteral("Are you sure you want to leave Neutral Feedback for Selected Users ?"), MsgResult::Yes);
    host.expectMessage(QStringLiteral("Feedback Left"), QStringLiteral("Feedback Left for 2 of 2 Selected Items"), MsgResult::Ok);
    chooseByMouse("leavefeed");
    ASSERT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 20000));
    EXPECT_EQ(leftOnEBay(QStringLiteral("110245770201")), 1);
    EXPECT_EQ(leftOnEBay(QStringLiteral("110245770202")), 1);
    EXPECT_EQ(sim->state().feedback.back().comment, QStringLiteral("Slow to pay & quiet"));
    EXPECT_EQ(fromgrid().text(1, u"FGS"), QStringLiteral("2"));
    EXPECT_EQ(fromgrid().text(2, u"FGS"), QStringLiteral("2"));

    host.expectMessage(QStringLiteral("Confirm Download Feedback"), QStringLiteral("Download Feedback Left ?"), MsgResult::Yes);
    chooseByMouse("fbl");
    ASSERT_TRUE(test::waitFor([] { return feedbackformloaded() && getfeedbackform().status() == QLatin1String("Done"); }, 20000));
    feedbackform& data = getfeedbackform();
    EXPECT_TRUE(data.isVisible());
    EXPECT_EQ(data.windowTitle(), QStringLiteral("Feedback Left"));
    EXPECT_EQ(data.grid().Rows() - 1, 2);
    EXPECT_EQ(data.grid().text(1, u"Type"), QStringLiteral("Neutral"));
    EXPECT_EQ(data.grid().text(1, u"Comment"), QStringLiteral("Slow To Pay & Quiet"));
    EXPECT_EQ(fromgrid().text(1, u"FGS"), QStringLiteral("2"));
    EXPECT_TRUE(webg().feedbackidle);
    // The window goes with its close box as the seller closes it.
    data.close();
    EXPECT_FALSE(data.isVisible());
}

// File > Retrieve Feedback > Retrieve Feedback Received: the Feedback Data window lists the buyers'
// feedback and the record of a sale it names is marked.
TEST_F(FeedbackCommands, FeedbackReceivedFromTheFileMenuOpensTheFeedbackDataWindow)
{
    record("110245770203", "tinpot_collector");
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    ScriptedDialogHost host;
    host.expectMessage(QStringLiteral("Confirm Download Feedback"), QStringLiteral("Download Feedback Received ?"),
                       MsgResult::Yes);
    chooseByMouse("fbr");
    ASSERT_TRUE(test::waitFor([] { return feedbackformloaded() && getfeedbackform().status() == QLatin1String("Done"); }, 20000));
    feedbackform& data = getfeedbackform();
    EXPECT_TRUE(data.isVisible());
    EXPECT_EQ(data.windowTitle(), QStringLiteral("Feedback Received"));
    EXPECT_EQ(data.grid().Rows() - 1, 7);
    EXPECT_EQ(fromgrid().text(1, u"FRS"), QStringLiteral("3"));
    // Over the main window and inside the screen, as wide as its columns (none behind its edge), and
    // every shown cell whole in its column: on one line, or on a screen too narrow for that a comment
    // wrapped onto the lines its row holds.
    EXPECT_TRUE(window->geometry().contains(data.geometry().center()));
    EXPECT_TRUE(screenareafor(data.geometry()).contains(data.frameGeometry()));
    auto& view = test::control<GridView>(data, "feedbackgrid");
    const QFontMetrics metrics(view.font());
    int columns = 0;
    for (int c = 0; c < data.grid().Cols(); ++c) {
        if (view.isColumnHidden(c) || view.columnWidth(c) == 0)
            continue;
        columns += view.columnWidth(c);
        for (int r = 0; r < data.grid().Rows(); ++r) {
            const QString text = data.grid().TextMatrix(r, c);
            SCOPED_TRACE(text.toStdString());
            if (metrics.horizontalAdvance(text) < view.columnWidth(c))
                continue;
            ASSERT_GT(r, 0) << "a caption is on one line";
            EXPECT_TRUE(view.wordWrap());
            EXPECT_LE(metrics.boundingRect(QRect(0, 0, view.columnWidth(c) - metrics.averageCharWidth(), 1 << 20),
                                           Qt::TextWordWrap, text).height(),
                      view.rowHeight(r - 1));
        }
    }
    EXPECT_LE(columns, view.viewport()->width());
    // It goes with the main window: kept past it, it would be destroyed after the application.
    window.reset();
    EXPECT_FALSE(feedbackformloaded()) << "the feedback window would outlive the application";
}

// File > Configure <LISTOFITEMS> Code: the line and the width typed into the dialog, Apply Changes
// clicked and confirmed, and the setting kept in its file.
TEST_F(FeedbackCommands, TheListOfItemsDialogOpensFromTheFileMenuAndKeepsWhatIsTyped)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("listofitemsform"), [](QDialog& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        for (const auto& [box, text] : {std::pair{"Text1", "<QTY> x <DESCRIPTION>"}, std::pair{"Text2", "44"}}) {
            auto& edit = test::control<QLineEdit>(d, box);
            QTest::mouseClick(&edit, Qt::LeftButton);
            QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(&edit, QString::fromUtf8(text));
        }
        QTest::mouseClick(&test::control<QPushButton>(d, "Command2"), Qt::LeftButton);
        return d.result();
    });
    host.expectMessage(QStringLiteral("Confirm Apply Changes"), QStringLiteral("Save <LISTOFITEMS> Configuration?"),
                       MsgResult::Yes);
    chooseByMouse("configloi");
    ASSERT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));
    EXPECT_EQ(g().listofitemsline, QStringLiteral("<QTY> x <DESCRIPTION>"));
    EXPECT_EQ(g().listofitemsdesclen, 44);
    EXPECT_EQ(readWholeFile(g().apppath + QStringLiteral("/Config/_listofitems.cfg")), QByteArray("<QTY> x <DESCRIPTION>\r\n44\r\n"));
}

// Special > "&Make Second Chance Offers" (Alt+S, M) for a row chosen with the mouse: the window opens painted,
// "Retrieve UnderBidders" lists the outbid bidder, the seller clicks the row, picks the duration with
// the keys and sends; the offer's listing is a new record of the shown folder.
TEST_F(FeedbackCommands, ASecondChanceOfferIsMadeFromTheSpecialMenuWithMouseAndKeys)
{
    const int row = record("110245770201", "camera_doc");
    fromgrid().setText(row, u"ES", QStringLiteral("3"));
    fromgrid().setText(row, u"Description", QStringLiteral("Nikon F Photomic FTn Body Chrome Serviced"));
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    loadfolder(g().currentfolderkey);
    test::clickGridRow(test::control<GridView>(*window, "fromgrid"), 0);
    ASSERT_EQ(fromgrid().SelectedRows(), 1);

    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("secondchanceform"), [](QDialog& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(&test::control<QPushButton>(d, "Command3"), Qt::LeftButton);
        auto& offers = test::control<GridView>(d, "offersgrid");
        EXPECT_EQ(offers.model()->rowCount(), 1);
        test::clickGridRow(offers, 0);
        auto& days = test::control<QComboBox>(d, "Combo1");
        days.setFocus();
        QTest::keyClick(&days, Qt::Key_End);
        EXPECT_EQ(days.currentText(), QStringLiteral("7 Days"));
        QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
        // "Stop" closes the window once the sending has ended.
        QTest::mouseClick(&test::control<QPushButton>(d, "Command2"), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    host.expectMessage(QStringLiteral("Confirm Send Offers"), QStringLiteral("Send Second Chance Offers to 1 Selected Users?"),
                       MsgResult::Yes);
    // The Special menu by its key, Alt+S, and the item by its access key.
    QMenu* special = window->commandsBinder().menuAction(QStringLiteral("special"))->menu();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(test::waitFor([special] { return special->isVisible(); }, 5000));
    QTest::keyClick(special, Qt::Key_M);
    ASSERT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 20000));
    const sim::World w = sim->state();
    ASSERT_EQ(w.secondChanceOffers.size(), 1u);
    EXPECT_EQ(w.secondChanceOffers.front().bidder, QStringLiteral("mid_century_max"));
    EXPECT_EQ(w.secondChanceOffers.front().days, 7);
    ASSERT_EQ(fromgrid().Rows(), 3);
    EXPECT_EQ(fromgrid().text(2, u"Item #"), w.secondChanceOffers.front().offerItem);
    EXPECT_EQ(fromgrid().text(2, u"Manually Added"), QStringLiteral("1"));
}

} // namespace
} // namespace bm::feedbackcommands_test
