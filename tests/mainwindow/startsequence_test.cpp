#include "start/startsequence.h"

#include "core/appfolders.h"
#include "core/configfile.h"
#include "core/folderstore.h"
#include "core/folderjournal.h"
#include "core/folderreadahead.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/commandtable.h"
#include "core/hooks.h"
#include "core/itemrowindex.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "core/storetransaction.h"
#include "core/version.h"
#include "core/windowstate.h"
#include "core/storekit.h"
#include "mainwindow/mainform.h"
#include "platform/grid.h"
#include "platform/gridview.h"
#include "platform/savefile.h"
#include "platform/secrets.h"
#include "platform/tablefile.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/valueprinters.h"
#include "support/waitfor.h"

#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace bm::startsequence_test {

using storekit::fileBytes;
using storekit::writeBytes;
using test::TextMatch;

namespace {

const bool startupTestResets = [] {
    bm::test::addResetHook([] { setDesktopFolderForTests(QString()); });
    return true;
}();

QString suDesktop()
{
    return bm::test::dataHome() + QStringLiteral("/Desktop");
}

// Every file and folder the run left in the test's data home (the application folder and the
// desktop both live there).
QStringList suEverything()
{
    return bm::test::everythingUnder(bm::test::dataHome());
}

// The main window of the run under test, kept until the run ends.
std::unique_ptr<mainform>& suWindow()
{
    static std::unique_ptr<mainform> window;
    return window;
}

const bool startupTestEndsItsWindow = [] {
    bm::test::addResetHook([] { suWindow().reset(); });
    return true;
}();

// The program's start as the seller makes it: a main window and its load event, the disclaimer
// answered when one is asked. True when the window was shown.
bool suStart(std::optional<MsgResult> disclaimer)
{
    setDesktopFolderForTests(suDesktop());
    bm::test::ScriptedDialogHost dialogs;
    if (disclaimer)
        dialogs.expectMessage("Brindlemark Disclaimer", TextMatch(), *disclaimer);
    suWindow() = std::make_unique<mainform>();
    return suWindow()->Form_Load();
}

// The run ends without closing its window (as when it is killed): globals, settings, grids and
// commands back at their start values, the files as the run left them.
void suRestart()
{
    suWindow().reset();
    resetGlobals();
    resetSettings();
    resetRecordGrids();
    resetWindowState();
    resetHooks();
    resetCommandTable();
}

// Every file of the application folder with its bytes.
std::map<QString, QByteArray> suFiles()
{
    std::map<QString, QByteArray> files;
    const QString folder = applicationfolder();
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path.mid(folder.size() + 1)] = fileBytes(path);
    }
    return files;
}

// Replaces lines of config.cfg (1-based numbers).
void suEditConfig(const std::map<int, QString>& lines)
{
    QStringList all = QString::fromUtf8(fileBytes(configfilepath())).split(QStringLiteral("\r\n"));
    for (const auto& [n, text] : lines)
        all[n - 1] = text;
    writeBytes(configfilepath(), all.join(QStringLiteral("\r\n")).toUtf8());
}

QString suConfigLine(int n)
{
    return QString::fromUtf8(fileBytes(configfilepath())).split(QStringLiteral("\r\n")).value(n - 1);
}

} // namespace

TEST(Startup, ADeclinedDisclaimerEndsTheFirstRunHavingWrittenOnlyTheLauncher)
{
    EXPECT_FALSE(suStart(MsgResult::No));
    EXPECT_EQ(suEverything(), (QStringList{QStringLiteral("Desktop"), QStringLiteral("Desktop/Brindlemark.desktop")}));
    EXPECT_FALSE(g().configloaded);
}

TEST(Startup, AnAcceptedFirstRunMakesTheFoldersAndDefaultFilesAndShowsCurrentAndRecent)
{
    ASSERT_TRUE(suStart(MsgResult::Yes));

    for (const QString& folder : applicationfolders())
        EXPECT_TRUE(QFileInfo(g().apppath + QLatin1Char('/') + folder).isDir()) << folder.toStdString();
    for (const char* file : {"agreed.txt", "Config/config.cfg", "Config/Shippers.cfg", "Config/PayMethods.cfg",
                             "Config/_listofitems.cfg"})
        EXPECT_TRUE(QFileInfo::exists(g().apppath + QLatin1Char('/') + QLatin1String(file))) << file;
    EXPECT_TRUE(QFileInfo::exists(suDesktop() + QStringLiteral("/Brindlemark.desktop")));
    // The program's own sounds, so that "Sound Enabled" has something to play.
    for (const char* sound : {"bid", "gavel", "done"}) {
        QFile wav(g().apppath + QStringLiteral("/Sounds/") + QLatin1String(sound) + QStringLiteral(".wav"));
        ASSERT_TRUE(wav.open(QIODevice::ReadOnly)) << sound;
        const QByteArray head = wav.read(12);
        EXPECT_TRUE(head.startsWith("RIFF") && head.endsWith("WAVE")) << sound;
    }

    // The settings file of the first start is written at once in this version's layout.
    EXPECT_EQ(suConfigLine(66), kProgramVersion.toString());
    EXPECT_TRUE(g().configloaded);
    EXPECT_EQ(g().viewmode, QStringLiteral("SPLIT"));

    // "Current & Recent" is shown: an empty folder with the record columns, and its node selected.
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(fromgrid().Rows(), 1);
    EXPECT_GE(fromgrid().ColIndex(QStringLiteral("Key")), 0);
    const WindowState& ws = windowstate();
    EXPECT_EQ(ws.tree.selectedKey(), QStringLiteral("ST-Current & Recent"));

    // The tree holds the fixed nodes and the default status folders, each with its count, and
    // takes clicks; the progress bar is set up for the sign-in's six steps; the window has its caption.
    EXPECT_TRUE(ws.tree.isEnabled());
    EXPECT_EQ(ws.tree.children(), (QStringList{"Auction Data", "Archives", "Form Letters", "Bookmarks",
                                               "Auction Posting"}));
    EXPECT_EQ(ws.tree.children(QStringLiteral("Auction Posting")).size(), 16);
    EXPECT_EQ(ws.tree.caption(QStringLiteral("ST-Current & Recent")), QStringLiteral("Current & Recent (0)"));
    EXPECT_EQ(ws.tree.caption(QStringLiteral("ST-Completed")), QStringLiteral("Completed (0)"));
    EXPECT_EQ(ws.progress.maximum(), 6);
    EXPECT_EQ(ws.progress.barColor(), QColor(150, 255, 150));
    EXPECT_EQ(suWindow()->windowTitle(), maincaption());
}

TEST(Startup, AChangeOfTwoFoldersThatWasInterruptedIsFinishedBeforeAnyFolderIsShown)
{
    ASSERT_TRUE(suStart(MsgResult::Yes));
    // A run was killed after the commit point of a move: the shown folder's new file is staged.
    Grid moved;
    writeDefaultKeyRow(moved);
    storekit::addRecord(moved, {{"Key", "1"}, {"Item #", "stays"}});
    const QString shown = g().apppath + QStringLiteral("/Data/Current_&_Recent.dat");
    saveTableFile(stagedFilePath(shown), moved);
    Grid before;
    writeDefaultKeyRow(before);
    storekit::addRecord(before, {{"Key", "1"}, {"Item #", "stays"}});
    storekit::addRecord(before, {{"Key", "2"}, {"Item #", "went"}});
    saveTableFile(shown, before);
    StoreJournal journal{JournalState::Commit, {{QStringLiteral("Data/Current_&_Recent.dat"), true, {}}}};
    writeStoreJournal(journal);

    suRestart();
    ASSERT_TRUE(suStart(std::nullopt));
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "Item #"), QStringList{"stays"});
    EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));
    EXPECT_FALSE(QFileInfo::exists(stagedFilePath(shown)));
}

// The seller's records and settings are no other user's to read: the application folder and every
// folder in it are private (0700), already when the first file is written into them.
TEST(Startup, TheApplicationFoldersAreTheSellersAloneBeforeAnyFileIsWritten)
{
    auto privateMode = [](const QString& folder) {
        struct stat st {};
        return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && (st.st_mode & 0777) == 0700;
    };
    const QString apppath = applicationfolder();
    QStringList writtenIntoAnOpenFolder;
    setSaveStepFailureForTests([&](SaveStep step) {
        if (step != SaveStep::Write)
            return 0;
        for (const QString& folder : QStringList{QString()} + applicationfolders()) {
            const QString path = folder.isEmpty() ? apppath : apppath + QLatin1Char('/') + folder;
            if (QFileInfo(path).isDir() && !privateMode(path))
                writtenIntoAnOpenFolder.append(folder);
        }
        return 0;
    });
    ASSERT_TRUE(suStart(MsgResult::Yes));
    setSaveStepFailureForTests({});
    EXPECT_EQ(writtenIntoAnOpenFolder, QStringList());
    EXPECT_TRUE(privateMode(g().apppath));
    for (const QString& folder : applicationfolders())
        EXPECT_TRUE(privateMode(g().apppath + QLatin1Char('/') + folder)) << folder.toStdString();
}

// A save cut off before its rename leaves its temporary file; the next start removes those, and
// only those.
TEST(Startup, TheTemporaryFilesOfInterruptedSavesAreRemovedAtTheNextStart)
{
    ASSERT_TRUE(suStart(MsgResult::Yes));
    const QStringList leftovers = {"Config/config.cfg.bmsave-xzZcpv", "Config/brind.cfg.bmsave-DZmmAv",
                                   "Data/Current_&_Recent.dat.bmsave-QwErTy", "Data/Index.dat.bmsave-aBcDe1",
                                   "Troubleshooting/signinresult.htm.bmsave-XyZzYx", "agreed.txt.bmsave-MnOpQr"};
    const QStringList kept = {"Data/Current_&_Recent.dat.backup", "Data/Completed.dat.Backup", "Data/notes.txt",
                              "Config/config.cfg.damaged-Mar-05-2005", "Reports/Fees.PayPal", "Sounds/case.iPhone"};
    for (const QString& name : leftovers + kept)
        writeBytes(g().apppath + QLatin1Char('/') + name, "x");

    suRestart();
    ASSERT_TRUE(suStart(std::nullopt));
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(g().apppath + QLatin1Char('/') + name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(g().apppath + QLatin1Char('/') + name)) << name.toStdString();
}

TEST(Startup, ALaterRunRewritesTheSettingsOnlyWhenTheyCameFromAnotherVersion)
{
    const struct { const char* name; const char* version; bool rewritten; } cases[] = {   // version nullptr: this one
        {"this version", nullptr, false},
        {"an older version", "5.60", true},
        {"no version", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString version = c.version ? QString::fromUtf8(c.version) : kProgramVersion.toString();
        QDir(bm::test::dataHome()).removeRecursively();
        suRestart();
        ASSERT_TRUE(suStart(MsgResult::Yes));
        // Stamp of the eBay variables (65), version (66), view mode (3) and eBay site (59).
        suEditConfig({{3, QStringLiteral("GRID")}, {59, QStringLiteral("UK")}, {65, QStringLiteral("stamp-1")},
                      {66, version}});
        const QByteArray before = fileBytes(configfilepath());

        suRestart();
        ASSERT_TRUE(suStart(std::nullopt));   // no disclaimer: not a first run
        EXPECT_EQ(g().viewmode, QStringLiteral("SPLIT"));         // the stored view mode is never used
        EXPECT_EQ(settings().ebayserver, QString());               // nor the stored site
        EXPECT_EQ(fileBytes(configfilepath()) != before, c.rewritten);
        EXPECT_EQ(suConfigLine(66), c.rewritten ? kProgramVersion.toString() : version);
        // A new version fetches the eBay variables again.
        EXPECT_EQ(settings().ebayvarsstamp, c.rewritten ? QString() : QStringLiteral("stamp-1"));
        EXPECT_EQ(suConfigLine(65), c.rewritten ? QString() : QStringLiteral("stamp-1"));
    }
}

TEST(Startup, AsksForThePasswordOnlyForAKnownSellerWhosePasswordIsNotRemembered)
{
    const struct { const char* name; const char* userid; const char* remember; bool asked; } cases[] = {
        {"not remembered", "seller", "0", true},
        {"remembered", "seller", "1", false},
        {"no user id", "", "0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(bm::test::dataHome()).removeRecursively();
        suRestart();
        ASSERT_TRUE(suStart(MsgResult::Yes));
        suEditConfig({{28, QString::fromUtf8(c.userid)}, {30, QString::fromUtf8(c.remember)}});
        secrets().write(QStringLiteral("ebay-password"), QStringLiteral("pw"));

        suRestart();
        int asked = 0;
        {
            bm::test::ScriptedDialogHost dialogs;
            if (c.asked) {
                dialogs.expectDialog(QStringLiteral("Useridform"), [&asked](QDialog&) {
                    ++asked;
                    return int(QDialog::Accepted);
                });
            }
            suWindow() = std::make_unique<mainform>();
            ASSERT_TRUE(suWindow()->Form_Load());
        }
        EXPECT_EQ(asked, c.asked ? 1 : 0);
    }
}

TEST(Startup, AFailingStepStopsTheStartWithItsMessageAndSavesNothing)
{
    ASSERT_TRUE(suStart(MsgResult::Yes));
    suRestart();
    // The settings cannot be read (a folder stands under the file's name): the start ends there,
    // before the shown folder is chosen, having written nothing.
    const QString config = applicationfolder() + QStringLiteral("/Config/config.cfg");
    ASSERT_TRUE(QFile::remove(config));
    ASSERT_TRUE(QDir().mkpath(config));
    const std::map<QString, QByteArray> before = suFiles();
    {
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Initializing! Reboot", test::containing("config.cfg cannot be read"),
                              MsgResult::Ok);
        suWindow() = std::make_unique<mainform>();
        EXPECT_FALSE(suWindow()->Form_Load());
        EXPECT_FALSE(suWindow()->isVisible());
    }
    EXPECT_EQ(windowstate().tree.selectedKey(), std::nullopt);
    EXPECT_FALSE(g().configloaded);
    EXPECT_EQ(suFiles(), before);
}

// The toolbar is built by the start-up, after the bookmarks: one it cannot build is told in its own
// box (no second one for the start) and the program ends without showing its window.
TEST(Startup, AToolbarThatCannotBeBuiltIsToldInItsOwnBoxAndEndsTheProgram)
{
    ASSERT_TRUE(suStart(MsgResult::Yes));
    suRestart();
    bm::test::ScriptedDialogHost dialogs;
    dialogs.expectMessage("Error Initializing Toolbar! Reboot",
                          test::containing("Error #5 | the toolbar button \"Search\" is not declared"), MsgResult::Ok);
    suWindow() = std::make_unique<mainform>();
    // The window's last button is one its commands do not know.
    CommandModel& buttons = windowstate().toolbar;
    buttons.clear();
    for (const QString& key : toolbarButtonKeys()) {
        if (key != commandkeys::Search)
            buttons.declare(key);
    }
    EXPECT_FALSE(suWindow()->Form_Load());
    EXPECT_TRUE(suWindow()->endedOnError());
    EXPECT_FALSE(suWindow()->isVisible());
    EXPECT_EQ(windowstate().tree.selectedKey(), std::nullopt) << "the start went no further";
}

} // namespace bm::startsequence_test

namespace bm::startsequence_test {
namespace {

// A sound the seller put in is the one that plays, also under a name in other letters (a Sounds
// folder brought from a system that never told "Gavel.WAV" from "gavel.wav"): the program's own is
// installed only where the folder has none of that name.
TEST(Startup, ASoundTheSellerReplacedIsKeptAndPlayedAndAMissingOneComesBack)
{
    ASSERT_TRUE(suStart(MsgResult::Yes));
    const QString sounds = g().apppath + QStringLiteral("/Sounds/");
    writeBytes(sounds + QStringLiteral("bid.wav"), "the seller's bid");
    ASSERT_TRUE(QFile::remove(sounds + QStringLiteral("gavel.wav")));
    writeBytes(sounds + QStringLiteral("Gavel.WAV"), "the seller's gavel");
    ASSERT_TRUE(QFile::remove(sounds + QStringLiteral("done.wav")));
    suRestart();
    ASSERT_TRUE(suStart(std::nullopt));
    EXPECT_EQ(QDir(sounds).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Gavel.WAV"), QStringLiteral("bid.wav"), QStringLiteral("done.wav")}));
    settings().soundenabled = true;
    QByteArrayList played;
    setSoundPlayerForTests([&](const QString& path) { played << fileBytes(path); });
    for (const char* sound : {"bid", "gavel"})
        playsound(QLatin1String(sound));
    setSoundPlayerForTests({});
    EXPECT_EQ(played, (QByteArrayList{"the seller's bid", "the seller's gavel"}));
}

TEST(Startup, ReadsTheSellersAddressBackAndCountsTheFoldersFromTheirFirstLines)
{
    // The seller's address typed at an earlier run is read back by the core itself.
    ASSERT_TRUE(QDir().mkpath(applicationfolder() + QStringLiteral("/Config")));
    writeBytes(applicationfolder() + QStringLiteral("/Config/SellerAddress.cfg"), "Jo Seller\r\n1 Main St\r\n");
    ASSERT_TRUE(suStart(MsgResult::Yes));
    EXPECT_EQ(g().selleraddress, QStringLiteral("Jo Seller\r\n1 Main St"));

    // A later start counts each folder from its file's first line: a body that a whole read would
    // call damaged does not change the count, and the work grid is left with its key row alone.
    const QStringList folders = statusfoldernodekeys();
    ASSERT_GE(folders.size(), 2);
    const QString other = folders[1];
    const QString otherFile = folderfilepath(other);
    suRestart();
    // Six rows of 56 empty cells, and no end marker: the file was cut short.
    writeBytes(otherFile, "BMTABLE\t1\t6\t56\n" + QByteArray(55, '\t').append('\n').repeated(6) + "cut sh");
    writeDefaultKeyRow(togrid());
    togrid().setRows(4);
    ASSERT_TRUE(suStart(std::nullopt));
    EXPECT_EQ(windowstate().tree.caption(other), statusnameofkey(other) + QStringLiteral(" (5)"));
    EXPECT_EQ(windowstate().tree.caption(QStringLiteral("ST-Current & Recent")),
              QStringLiteral("Current & Recent (0)"));
    EXPECT_EQ(togrid().Rows(), 1);
}

// The records come first: "Current & Recent" is painted before the refresh's item index of it is
// built, and the index is built once, after that paint, so that the first refresh finds it ready.
TEST(Startup, BuildsTheRefreshsItemIndexOnceTheRecordsHavePaintedAndNotBefore)
{
    ASSERT_TRUE(suStart(MsgResult::Yes));
    Grid shown;
    writeDefaultKeyRow(shown);
    storekit::addRecord(shown, {{"Key", "1"}, {"Item #", "4242"}});
    storekit::addRecord(shown, {{"Key", "2"}, {"Item #", "77"}});
    saveTableFile(g().apppath + QStringLiteral("/Data/Current_&_Recent.dat"), shown);
    suRestart();

    // The index's column reads as the record grid first paints: what the start built before it.
    class ReadsAtFirstPaint : public QObject
    {
    public:
        int reads = -1;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && reads < 0)
                reads = itemrowindex().columnReads();
            return false;
        }
    } atPaint;
    setDesktopFolderForTests(suDesktop());
    test::ScriptedDialogHost dialogs;
    suWindow() = std::make_unique<mainform>();
    suWindow()->fromgridView()->viewport()->installEventFilter(&atPaint);
    const int before = itemrowindex().columnReads();
    ASSERT_TRUE(suWindow()->Form_Load());
    ASSERT_TRUE(test::waitFor([&] { return itemrowindex().columnReads() > before; }, 20000))
        << "never built after the start";
    suWindow()->fromgridView()->viewport()->removeEventFilter(&atPaint);
    EXPECT_EQ(atPaint.reads, before) << "built before the records were painted";
    const int built = itemrowindex().columnReads();
    EXPECT_EQ(itemrowindex().rowsOf(fromgrid(), QStringLiteral("4242")), std::vector<int>{1});
    EXPECT_EQ(itemrowindex().columnReads(), built) << "the first look-up found it built";
}

// Runs killed one after another, each start reading the shown folder ahead of its load: a change
// saved through the journal after a start that took the rows read ahead is replayed at the next
// start (its parts name the bytes read), and one saved after a replayed start too.
TEST(Startup, ChangesJournaledAfterStartsThatReadTheShownFolderAheadAreShownAfterEachKill)
{
    struct Journaled {
        Journaled() { setFolderJournalMinimumForTests(0); }
        ~Journaled() { setFolderJournalMinimumForTests(-1); }
    } journaled;
    const QString key = QStringLiteral("ST-Current & Recent");
    ASSERT_TRUE(suStart(MsgResult::Yes));
    for (int i = 1; i <= 40; ++i) {
        const QByteArray n = QByteArray::number(i);
        storekit::addRecord(fromgrid(), {{"Key", n.constData()}, {"Item #", ("item" + n).constData()},
                                         {"Status", "Congratulations Sent"}});
    }
    ASSERT_TRUE(savefolder(key));
    checkpointFolderFiles();
    ASSERT_FALSE(QFileInfo::exists(folderJournalPath()));
    const QStringList items = storekit::columnTexts(fromgrid(), "Item #");

    const struct {
        int row;
        const char* status;
    } runs[] = {{3, "after a start that took the rows read ahead"}, {4, "after a start that replayed"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.status);
        suRestart();
        ASSERT_TRUE(suStart(std::nullopt));
        EXPECT_FALSE(folderReadAheadPending());
        fromgrid().setText(run.row, QStringLiteral("Status"), QString::fromLatin1(run.status));
        ASSERT_TRUE(savefolder(key));
        ASSERT_TRUE(QFileInfo::exists(folderJournalPath())) << "saved through the journal";
    }
    suRestart();
    ASSERT_TRUE(suStart(std::nullopt));
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "Item #"), items);
    for (const auto& run : runs)
        EXPECT_EQ(fromgrid().text(run.row, u"Status"), QString::fromLatin1(run.status));
}

} // namespace
} // namespace bm::startsequence_test
