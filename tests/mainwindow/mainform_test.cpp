/*
 * Runs the main window through whole sessions: a test builds a mainform, runs its load event,
 * changes the grid, the geometry or files on disk, closes the window and looks at what stands in
 * the application folder. Questions are answered by a ScriptedDialogHost, whose answers are queued
 * before the call that asks, so the disclaimer comes before Form_Load and the backup question
 * before close. The window, the grid and the settings meet in shared state reached through g(),
 * fromgrid() and windowstate(), which is why several tests end one window in an inner block before
 * going on. The last test looks at the order of destruction instead of at files.
 */
#include "support/scripteddialoghost.h"
#include "support/testenv.h"

#include "core/appfolders.h"
#include "core/configfile.h"
#include "core/folderreadahead.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/windowstate.h"
#include "mainwindow/mainform.h"
#include "mainwindow/workarea.h"
#include "platform/desktop.h"
#include "platform/gridview.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QRect>
#include <QScreen>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <stdexcept>

using bm::test::ScriptedDialogHost;
using bm::test::containing;
using namespace bm;

namespace {

class MainForm : public ::testing::Test
{
protected:
    // The desktop folder is moved under the test's data home before a window exists. The setting
    // outlives a single test object, so TearDown takes it back.
    void SetUp() override
    {
        desktop = bm::test::dataHome() + QStringLiteral("/Desktop");
        setDesktopFolderForTests(desktop);
    }
    void TearDown() override { setDesktopFolderForTests(QString()); }

    QString desktop;
};

TEST_F(MainForm, AFirstRunAcceptedShowsTheRecordGridKeyedByTheRecordColumns)
{
    // Declared before the window and therefore destroyed after it: a question asked while the
    // window goes would still find a host.
    ScriptedDialogHost host;
    host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
    mainform window;
    ASSERT_TRUE(window.Form_Load());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/agreed.txt")));
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Config/brind.cfg")));
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));

    const Grid& grid = fromgrid();
    // An assertion and not an expectation, because the loop below indexes the key list by the
    // grid's column number and could run past its end.
    ASSERT_EQ(grid.Cols(), kRecordColumnCount);
    // Every key has to lead back to its own position. A key used twice would fail here, since
    // ColIndex gives one column for it and the other position would not match.
    for (int c = 0; c < grid.Cols(); ++c)
        EXPECT_EQ(grid.ColIndex(SaleRecordKeys()[c]), c);
    // The key row is the header the seller sees; hidden columns stay hidden.
    const GridView* view = window.fromgridView();
    EXPECT_EQ(view->model()->headerData(grid.ColIndex(QStringLiteral("UserID")), Qt::Horizontal).toString(),
              QStringLiteral("UserID"));
    EXPECT_TRUE(view->isColumnHidden(grid.ColIndex(QStringLiteral("Key"))));
    EXPECT_FALSE(view->isColumnHidden(grid.ColIndex(QStringLiteral("Description"))));
    // The status line shows the status model: the first start has no eBay variables table and the
    // vendor's site does not answer, so the tip of the day was skipped, and said so.
    const auto* status = window.findChild<QLineEdit*>(QStringLiteral("browsertext"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Tip of the Day skipped: the eBay variables table could not be downloaded"));
    // The model is written and the widget read straight after, with no events run in between, so
    // the change has to arrive synchronously.
    windowstate().status.setText(QStringLiteral("Updating"));
    EXPECT_EQ(status->text(), QStringLiteral("Updating"));
    // Queued only now because closing is what asks it. No declines the backup and still lets the
    // window close; Cancel would keep it open.
    host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), MsgResult::No);
    window.close();
}

TEST_F(MainForm, TheFirstStartWritesTheTreeWidthAndSplitPositionOfTheFirstWindow)
{
    ScriptedDialogHost host;
    host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
    mainform window;
    ASSERT_TRUE(window.Form_Load());
    // The first window covers 90 % of the screen's width and 85 % of its height; the tree takes a
    // fifth of its inner width and the record grid of the split view the inner height / 2.6.
    const WindowGeometry first = defaultwindowgeometry(screentwips());
    // Read while the window is still open, so the values come from the start itself and not from
    // the save at closing.
    QFile file(g().apppath + QStringLiteral("/Config/config.cfg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first line holds the tree's width and the second the record grid's height. value() gives
    // an empty text for a missing line, which turns into 0 and fails the comparison without
    // reading out of range.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    const int onePixel = 15; // twips at the test screen's 96 dots per inch
    // One pixel of tolerance allows for the rounding between twips and whole pixels: with a first
    // width of 19200 twips a fifth is 3840, and 3825 to 3855 pass.
    EXPECT_NEAR(lines.value(0).toInt(), first.width.count() / 5.0, onePixel);
    EXPECT_NEAR(lines.value(1).toInt(), first.height.count() / 2.6, onePixel);
    host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), MsgResult::No);
    window.close();
}

TEST_F(MainForm, ADeclinedDisclaimerEndsWithoutWritingTheApplicationFolder)
{
    ScriptedDialogHost host;
    host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::No);
    {
        // The inner block destroys the window before the folder is examined, so a write during its
        // teardown would be noticed too.
        mainform window;
        EXPECT_FALSE(window.Form_Load());
        EXPECT_FALSE(folderReadAheadPending()) << "the records read ahead of a load that never came are let go";
        // No backup answer is queued: closing after a refused load must ask nothing, because the
        // host fails on a question it has no answer for.
        window.close();
    }
    // Without a path the next check would pass and prove nothing.
    ASSERT_FALSE(g().apppath.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(g().apppath)) << "nothing is written into the application folder";
}

TEST_F(MainForm, ClosingSavesTheShownFolderAndTheSettings)
{
    {
        ScriptedDialogHost host;
        host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
        mainform window;
        ASSERT_TRUE(window.Form_Load());
        Grid& grid = fromgrid();
        // Row 0 holds the column keys, so two rows mean one record, in row 1.
        grid.setRows(2);
        grid.setText(1, QStringLiteral("Item #"), QStringLiteral("123456789"));
        grid.setText(1, QStringLiteral("Key"), QStringLiteral("1"));
        host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), MsgResult::No);
        window.close();
    }
    // The file is named after the folder key without its "ST-" and with underscores for the
    // spaces: "ST-Current & Recent" becomes Current_&_Recent.dat.
    const QString folder = g().apppath + QStringLiteral("/Data/Current_&_Recent.dat");
    ASSERT_TRUE(QFile::exists(folder));
    Grid reread;
    reread.LoadGrid(folder);
    // A freshly loaded grid has the keys only as the text of row 0. They must be made column keys
    // before text() can find "Item #" by name.
    reread.setColKeysFromRow0();
    ASSERT_EQ(reread.Rows(), 2);
    EXPECT_EQ(reread.text(1, QStringLiteral("Item #")), QStringLiteral("123456789"));
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Config/config.cfg")));
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Config/Screen.cfg")));
}

TEST_F(MainForm, ClosingWithNothingChangedWritesAndSyncsNoFile)
{
    {
        ScriptedDialogHost host;
        host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
        mainform window;
        ASSERT_TRUE(window.Form_Load());
        // A record is added so that the first close has a folder file to write; the comparison
        // below needs that file to exist.
        fromgrid().setRows(2);
        fromgrid().setText(1, QStringLiteral("Key"), QStringLiteral("1"));
        host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), MsgResult::No);
        window.close();
    }
    {
        // The first start's settings, read back, come out corrected (an empty currency symbol is
        // "$"): this close writes the corrected file, and only the next one finds nothing changed.
        ScriptedDialogHost host;
        // No disclaimer answer is queued for this start or the next, because the first one
        // recorded the acceptance in the application folder.
        mainform window;
        ASSERT_TRUE(window.Form_Load());
        host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), MsgResult::No);
        window.close();
    }
    ScriptedDialogHost host;
    // The files a close may write: the records, the settings, the window's place and the folder's
    // column layout.
    const QStringList files = {QStringLiteral("/Data/Current_&_Recent.dat"), QStringLiteral("/Config/config.cfg"),
                               QStringLiteral("/Config/Screen.cfg"), QStringLiteral("/Config/Current_&_Recent_Set.cfg")};
    mainform window;
    ASSERT_TRUE(window.Form_Load());
    std::vector<FileStamp> before;
    for (const QString& file : files) {
        before.push_back(fileStamp(g().apppath + file));
        // A file missing both before and after would compare as unchanged, so each one has to
        // exist first.
        ASSERT_TRUE(before.back().exists) << file.toStdString();
    }
    // Every disk step of a save fails from here: a close that wrote or synced anything would fail
    // with a message no host answers.
    setSaveStepFailureForTests([](SaveStep) { return 5; });
    host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), MsgResult::No);
    EXPECT_TRUE(window.close());
    // The failure hook is not tied to the window, so it is removed by hand or the saves of later
    // tests would fail as well.
    setSaveStepFailureForTests({});
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(fileStamp(g().apppath + files[static_cast<qsizetype>(i)]), before[i]) << files[static_cast<qsizetype>(i)].toStdString();
}

TEST_F(MainForm, AFolderSaveThatThrowsWhileClosingStillLetsTheSettingsBeSavedAndTheWindowClose)
{
    ScriptedDialogHost host;
    host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
    mainform window;
    ASSERT_TRUE(window.Form_Load());
    const QString config = g().apppath + QStringLiteral("/Config/config.cfg");
    // The start has already written this file. Removing it makes its presence at the end proof
    // that the close wrote it.
    QFile::remove(config);
    Grid& grid = fromgrid();
    grid.setRows(2);
    grid.setText(1, QStringLiteral("Key"), QStringLiteral("1"));
    // The folder file is written, then the step fails in its last part: the node's new count.
    QObject::connect(&windowstate().tree, &FolderTreeModel::nodeChanged, &window,
                     [](const QString&) { throw std::runtime_error("caption refused"); });
    host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), MsgResult::No);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Data/Current_&_Recent.dat")));
    EXPECT_TRUE(QFile::exists(config)) << "the settings are saved although the folder step failed";
}

TEST_F(MainForm, AWindowSavedOnALargerScreenOpensWithinThisOne)
{
    // Saved on a screen four times this one's size, partly beyond its right edge (twips).
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int wide = pixelsToTwips(screen.width() * 4).count();
    const int high = pixelsToTwips(screen.height() * 4).count();
    // The folder is created by hand, since the saved place has to be on disk before the window
    // loads for the first time.
    QDir().mkpath(applicationfolder() + QStringLiteral("/Config"));
    QFile file(applicationfolder() + QStringLiteral("/Config/Screen.cfg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The lines are left, top, width and height. On a screen 800 pixels wide at 15 twips each,
    // wide is 48000 and left 24000, so the window would span pixels 1600 to 4800 and lie wholly
    // outside this screen.
    file.write(QStringLiteral("%1\r\n600\r\n%2\r\n%3\r\n").arg(wide / 2).arg(wide).arg(high).toUtf8());
    // Closing flushes the text to disk before Form_Load reads it.
    file.close();

    ScriptedDialogHost host;
    host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
    mainform window;
    ASSERT_TRUE(window.Form_Load());
    EXPECT_TRUE(screen.contains(window.geometry())) << "placed at " << window.geometry().x() << ","
                                                    << window.geometry().y() << " " << window.geometry().width()
                                                    << "x" << window.geometry().height();
    // The frame adds the title bar and borders to the client area checked above; they have to fit
    // on the screen too.
    EXPECT_TRUE(screen.contains(window.frameGeometry()));
    // Guards against a window that fits only because it was shrunk to very little.
    EXPECT_GT(window.width(), screen.width() / 2) << "as large as the screen allows";
}

// The settings read the window through its model, which follows the window: the place the seller
// gave it is saved, a maximised window's is not, and nothing is written while it is minimised.
TEST_F(MainForm, TheSettingsSaveTheWindowAsTheSellerLeftIt)
{
    ScriptedDialogHost host;
    host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
    mainform window;
    ASSERT_TRUE(window.Form_Load());
    const QString config = g().apppath + QStringLiteral("/Config/config.cfg");
    const QString screenCfg = g().apppath + QStringLiteral("/Config/Screen.cfg");
    // A file that cannot be opened gives empty bytes, so a missing Screen.cfg shows up as a failed
    // comparison.
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto placeOf = [](const QRect& r) {
        return screencfgbytes({pixelsToTwips(r.x()), pixelsToTwips(r.y()), pixelsToTwips(r.width()),
                               pixelsToTwips(r.height())});
    };

    window.setGeometry(QRect(40, 50, 900, 640));
    // The grid's height is changed apart from the window's size, because the model keeps the two
    // separately and both are checked below.
    window.fromgridView()->resize(window.fromgridView()->width(), 300);
    const MainWindowModel::State& told = windowstate().mainwindow.state();
    EXPECT_EQ(told.innerWidth, pixelsToTwips(window.width()));
    EXPECT_EQ(told.gridHeight, pixelsToTwips(300));
    ASSERT_TRUE(saveconfig());
    EXPECT_EQ(bytesOf(screenCfg), placeOf(window.geometry()));

    // Kept as the reference: saving while maximised succeeds, yet must leave exactly these bytes.
    const QByteArray normalPlace = bytesOf(screenCfg);
    window.showMaximized();
    EXPECT_FALSE(windowstate().mainwindow.state().placement.normalState);
    ASSERT_TRUE(saveconfig());
    EXPECT_EQ(bytesOf(screenCfg), normalPlace) << "a maximised window's place is not saved";

    window.showMinimized();
    // Removed so that a save while minimised would give itself away by bringing the file back.
    QFile::remove(config);
    EXPECT_FALSE(saveconfig());
    EXPECT_FALSE(QFile::exists(config)) << "nothing is written while the window is minimised";

    window.showNormal();
    // Moved to a new place after restoring, so the last comparison cannot pass on the bytes of the
    // earlier save.
    window.move(60, 70);
    EXPECT_TRUE(saveconfig());
    EXPECT_TRUE(QFile::exists(config));
    EXPECT_EQ(bytesOf(screenCfg), placeOf(window.geometry()));
    host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), MsgResult::No);
    window.close();
}

TEST_F(MainForm, ASecondCopyRefusedByTheSellerEndsWithoutSaving)
{
    const QString folder = applicationfolder();
    // This lock plays the copy that is already running. It has to live to the end of the test, or
    // the window would find itself the first copy.
    RunningCopyLock first(folder);
    ASSERT_TRUE(first.acquired());
    ScriptedDialogHost host;
    host.expectMessage("Confirm Run Another Instance", containing(QStringLiteral("Run Additional Instance")),
                       MsgResult::No);
    // Taken after the lock is held, so whatever the lock itself puts on disk is in both lists.
    const QStringList before = test::everythingUnder(bm::test::dataHome());
    mainform window;
    EXPECT_FALSE(window.Form_Load());
    window.close();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Data/Current_&_Recent.dat")));
    EXPECT_EQ(test::everythingUnder(bm::test::dataHome()), before) << "the second copy wrote nothing";
}

} // namespace

namespace {

// Watches the record grid's viewport while the window goes: whether an event reached it once the grid
// around it was half destroyed while the work area, which filters the viewport's events, still lived.
class HalfDestroyedProbe : public QObject
{
public:
    explicit HalfDestroyedProbe(QWidget& viewport)
    {
        // Qt calls the filter installed last first, so the probe sees an event even if a filter
        // installed earlier would swallow it.
        viewport.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast holds because the constructor installs the probe on a QWidget and on nothing
        // else.
        auto* viewport = static_cast<QWidget*>(watched);
        // Past the grid's own destructor its object is only a QWidget: qobject_cast says so.
        if (viewport->parent() && !qobject_cast<GridView*>(viewport->parent()) && WorkArea::current())
            reachedAfterGridWent = true;
        return QObject::eventFilter(watched, event);
    }
    // Once set it stays set, so a single late event is enough to fail the test.
    bool reachedAfterGridWent = false;
};

TEST_F(MainForm, TakingTheWindowDownLeavesNoFilterOfItsOwnWatchingAGridThatIsGoing)
{
    ScriptedDialogHost host;
    host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
    // Held by pointer so that the test decides when the window is destroyed, while the probe is
    // still there to watch.
    auto window = std::make_unique<mainform>();
    ASSERT_TRUE(window->Form_Load());
    window->show();
    HalfDestroyedProbe probe(*window->fromgridView()->viewport());
    // Destroyed without close(), so the unload steps are not asked for and no backup answer is
    // queued.
    window.reset();
    EXPECT_FALSE(probe.reachedAfterGridWent);
    EXPECT_EQ(WorkArea::current(), nullptr);
}

} // namespace
