/*
 * Checks the file work of the program's start: making the application folders, asking the
 * disclaimer, writing the launcher, reading and saving the window place and the list-of-items
 * settings, and clearing leftovers. The tests call afFreshInstall before they touch a file, since
 * it sets the application path that the other helpers build on, and then makefolders where the
 * case needs the folders to exist. They put bytes on disk by hand, call the core function and
 * compare bytes, globals or dialogs. The application path, the window state and the clock are
 * shared by the whole process, so a table row that touches files starts with a fresh install of
 * its own.
 */
#include "core/appfolders.h"
#include "core/foldertree.h"

#include "core/formletters.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "platform/clock.h"
#include "platform/tablefile.h"
#include "start/startsequence.h"
#include "storekit.h"
#include "support/scripteddialoghost.h"
#include "support/standins.h"
#include "support/testenv.h"
#include "support/unreadablefile.h"
#include "support/valueprinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

namespace bm::appfolders_test {

using test::containing;
using storekit::fileBytes;
using storekit::writeBytes;

namespace {

// The constant is there to have its initialiser run before the tests do. The hook it registers
// takes back the desktop folder a test has set, so that the setting does not reach the next test.
const bool appfoldersTestResets = [] {
    bm::test::addResetHook([] { setDesktopFolderForTests(QString()); });
    return true;
}();

// The application folder where the program puts it, and a desktop of the test's own.
QString afFreshInstall()
{
    test::resetTestHooks();   // table rows of one test each start without the previous row's hooks
    setapppath();
    // The desktop is only named here, not made. A test can therefore tell from the folder's mere
    // existence whether createshortcuts wrote a launcher.
    const QString desktop = bm::test::dataHome() + QStringLiteral("/Desktop");
    setDesktopFolderForTests(desktop);
    return desktop;
}

// The order left, top, width, height is also the order of the four lines in Screen.cfg.
WindowGeometry afGeometry(int left, int top, int width, int height)
{
    return {Twips(left), Twips(top), Twips(width), Twips(height)};
}

// The main window as the core reads it: the screen's room for windows and the window's place.
void afMainWindow(const QSize& screen, const MainWindowPlacement& placement)
{
    // Built anew on each call, so whatever is not set here has its default and nothing is carried
    // over from an earlier table row.
    MainWindowModel::State window;
    window.screenTwips = screen;
    window.placement = placement;
    windowstate().mainwindow.setState(window);
}

// The path is worked out at the call from g().apppath, so afFreshInstall must have run first. An
// empty name gives the Config folder itself.
QString afConfig(const char* name)
{
    return g().apppath + QStringLiteral("/Config/") + QString::fromUtf8(name);
}

} // namespace

TEST(AppFolders, TheApplicationFolderIsThePerUserDataFolder)
{
    afFreshInstall();
    EXPECT_EQ(g().apppath, bm::test::dataHome() + QStringLiteral("/Brindlemark"));
}

TEST(AppFolders, MakesOnlyTheMissingFoldersAndLeavesWhatIsThere)
{
    afFreshInstall();
    // The folder and a file in it are there before makefolders runs. The bytes compared below show
    // that an existing folder is neither emptied nor made again.
    QDir().mkpath(g().apppath + QStringLiteral("/Data"));
    writeBytes(g().apppath + QStringLiteral("/Data/Completed.dat"), "records");

    makefolders();
    // The count is pinned, so a folder added to the list or dropped from it must change this
    // number too.
    EXPECT_EQ(applicationfolders().size(), 34);
    for (const QString& folder : applicationfolders())
        EXPECT_TRUE(QFileInfo(g().apppath + QLatin1Char('/') + folder).isDir()) << folder.toStdString();
    EXPECT_EQ(fileBytes(g().apppath + QStringLiteral("/Data/Completed.dat")), QByteArray("records"));
    // Spelled out by hand, because the loop above takes its names from the program's own list and
    // would not notice a wrong one there.
    EXPECT_TRUE(QFileInfo(g().apppath + QStringLiteral("/Post/Item Specifics/UK")).isDir());

    // \Data deleted between runs comes back empty.
    QDir(g().apppath + QStringLiteral("/Data")).removeRecursively();
    makefolders();
    EXPECT_TRUE(QDir(g().apppath + QStringLiteral("/Data")).isEmpty());
}

TEST(AppFolders, ADeclinedDisclaimerEndsTheFirstRunWithNothingWrittenButTheLauncher)
{
    const QString desktop = afFreshInstall();
    // The launcher is written before the question is asked, which is why it is the one thing left
    // behind when the answer is No.
    createshortcuts();
    {
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Brindlemark Disclaimer",
                              containing(QStringLiteral("\n\n") + QString(42, QLatin1Char(' '))
                                         + QStringLiteral("Do you agree with the above disclaimer ?")),
                              MsgResult::No);
        EXPECT_FALSE(showdisclaimer(askDisclaimer));
        ASSERT_EQ(dialogs.log().size(), 1u);
        EXPECT_EQ(dialogs.log()[0].defaultButton, 2) << "Enter must not accept the disclaimer";
    }
    // Not even the application folder may exist: makefolders has not run, and a declined
    // disclaimer must not make the folder on its way out.
    EXPECT_FALSE(QFileInfo::exists(g().apppath));
    EXPECT_EQ(bm::test::everythingUnder(desktop), QStringList{QStringLiteral("Brindlemark.desktop")});
    EXPECT_TRUE(QFileInfo(desktop + QStringLiteral("/Brindlemark.desktop")).isExecutable());
    // Declining leaves no mark of agreement, so the next start counts as a first run again.
    EXPECT_TRUE(isfirstrun());
}

TEST(AppFolders, AnAcceptedDisclaimerWritesAgreedAndIsNotAskedAgain)
{
    const QString desktop = afFreshInstall();
    // The clock is fixed because agreed.txt holds the moment of agreement: 5 March 2005, 14:30:07
    // becomes "Mar-05-2005 14:30:07" and a CR LF.
    clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(14, 30, 7)));
    {
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Brindlemark Disclaimer", containing("no liability"), MsgResult::Yes);
        EXPECT_TRUE(showdisclaimer(askDisclaimer));
    }
    EXPECT_EQ(fileBytes(g().apppath + QStringLiteral("/agreed.txt")), QByteArray("Mar-05-2005 14:30:07\r\n"));
    EXPECT_FALSE(isfirstrun());

    // Later runs: no question (the strict dialog host fails on any prompt) and no launcher.
    EXPECT_TRUE(showdisclaimer(askDisclaimer));
    // This is the test's first call of createshortcuts, so a desktop folder found afterwards could
    // only come from a launcher written on a later run.
    createshortcuts();
    EXPECT_FALSE(QFileInfo::exists(desktop));
}

TEST(AppFolders, TheLauncherStartsThisProgramWhateverItsPathHolds)
{
    // The path is escaped twice, once as a quoted argument and once as a string value of the file.
    // So $HOME first becomes \$HOME and then gets a second backslash, and the quote in b"q fares
    // the same. A percent sign is doubled instead, since a single one would start a field code.
    const struct { const char* path; const char* exec; } cases[] = {
        {"/usr/bin/brindlemark", "Exec=\"/usr/bin/brindlemark\"\n"},
        {"/opt/my apps/brindlemark", "Exec=\"/opt/my apps/brindlemark\"\n"},
        {"/opt/$HOME/100%/b\"q", "Exec=\"/opt/\\\\$HOME/100%%/b\\\\\"q\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QByteArray file = launcherfile(QString::fromUtf8(c.path));
        EXPECT_TRUE(file.startsWith("[Desktop Entry]\n"));
        EXPECT_TRUE(file.contains("\nName=Brindlemark\n"));
        EXPECT_TRUE(file.contains("\nType=Application\n"));
        EXPECT_TRUE(file.contains(c.exec)) << file.toStdString();
    }
    const QString desktop = afFreshInstall();
    createshortcuts();
    // The table above only tested the text. This checks that the file on the desktop carries it
    // for the running program's own path.
    EXPECT_TRUE(fileBytes(desktop + QStringLiteral("/Brindlemark.desktop"))
                    .contains(launcherfile(QCoreApplication::applicationFilePath())));
}

TEST(AppFolders, ScreenCfgTakesTheDefaultForEveryValueItLacks)
{
    const WindowGeometry defaults = defaultwindowgeometry(QSize(20000, 15000));
    // On a screen of 20000 by 15000 the margins are a twentieth of each side, 1000 and 750. The
    // width is nine tenths, 18000, and the height is 85 hundredths, 12750.
    EXPECT_EQ(defaults, afGeometry(1000, 750, 18000, 12750));
    // Each line stands for itself: with "left" as the second line, top falls back to 750 while the
    // width and height after it are still read. Lines may end in CR LF, LF or nothing, and 200.5
    // gives 200. A size of 3000 is accepted here although saving refuses it. The binary row states
    // its length because the first zero byte would otherwise end the text.
    const struct { const char* name; QByteArray bytes; WindowGeometry expected;
    } cases[] = {
        {"four lines", "100\r\n200\r\n9000\r\n7000\r\n", afGeometry(100, 200, 9000, 7000)},
        {"spaces and a fraction", " 100 \r\n 200.5\r\n9000\n7000", afGeometry(100, 200, 9000, 7000)},
        {"small window kept", "0\r\n0\r\n3000\r\n3000\r\n", afGeometry(0, 0, 3000, 3000)},
        {"one line", "100\r\n", afGeometry(100, 750, 18000, 12750)},
        {"damaged value", "100\r\nleft\r\n9000\r\n7000\r\n", afGeometry(100, 750, 9000, 7000)},
        {"empty", "", defaults},
        {"binary", QByteArray("\x00\x01\xff", 3), defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsescreencfg(c.bytes, defaults), c.expected);
    }

    // Loading reads the file over the default place; a missing file gives the default place.
    afFreshInstall();
    makefolders();
    // The screen size has to be in the window state before loading, as the default place is worked
    // out from it.
    afMainWindow(QSize(20000, 15000), {});
    std::optional<Failure> told;
    EXPECT_EQ(loadscreencfg(told), defaults);
    writeBytes(afConfig("Screen.cfg"), "5\r\n6\r\n");
    EXPECT_EQ(loadscreencfg(told), afGeometry(5, 6, 18000, 12750));
    // Neither a missing file nor a short one counts as a failure, so there is nothing to tell the
    // user.
    EXPECT_FALSE(told);
}

TEST(AppFolders, ScreenCfgIsWrittenOnlyForANormalWindowOfSensibleSize)
{
    // The limits themselves still pass: left and top of 3000 with a width and height of 4000 are
    // written, while 3001 or 3999 in a single value stops the save. The flag after the geometry is
    // false for a window that is minimised or maximised.
    const struct { const char* name; MainWindowPlacement placement; bool written;
    } cases[] = {
        {"normal", {afGeometry(3000, 3000, 4000, 4000), true}, true},
        {"left beyond 3000", {afGeometry(3001, 0, 9000, 7000), true}, false},
        {"top beyond 3000", {afGeometry(0, 3001, 9000, 7000), true}, false},
        {"too narrow", {afGeometry(0, 0, 3999, 7000), true}, false},
        {"too low", {afGeometry(0, 0, 9000, 3999), true}, false},
        {"minimised or maximised", {afGeometry(0, 0, 9000, 7000), false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        afFreshInstall();
        makefolders();
        // The old place differs from the place in every row, so a save that should not have
        // happened shows up in the bytes.
        writeBytes(afConfig("Screen.cfg"), "1\r\n2\r\n5000\r\n5000\r\n");
        // The file is read-only in each row, so the row that is written also shows that this does
        // not stop the save.
        QFile::setPermissions(afConfig("Screen.cfg"), QFileDevice::ReadOwner);
        afMainWindow(QSize(), c.placement);
        savescreencfg();
        const WindowGeometry& w = c.placement.geometry;
        const QByteArray expected =
            c.written
                ? QByteArray::number(w.left.count()) + "\r\n" + QByteArray::number(w.top.count()) + "\r\n"
                      + QByteArray::number(w.width.count()) + "\r\n" + QByteArray::number(w.height.count()) + "\r\n"
                : QByteArray("1\r\n2\r\n5000\r\n5000\r\n");
        EXPECT_EQ(fileBytes(afConfig("Screen.cfg")), expected);
    }
}

// A window place its permissions keep from being read is told; the window takes the default place,
// and closing the program does not write that place over the seller's.
TEST(AppFolders, AScreenCfgThatCannotBeReadIsToldAndNeverWrittenOver)
{
    afFreshInstall();
    makefolders();
    const QByteArray mine = "1\r\n2\r\n5000\r\n5000\r\n";
    writeBytes(afConfig("Screen.cfg"), mine);
    // This place is within all the limits for saving. Only the failed read can therefore be what
    // keeps savescreencfg from writing it.
    afMainWindow(QSize(20000, 15000), {afGeometry(100, 100, 9000, 7000), true});
    {
        // The file is unreadable only within this block, because the comparison after it has to
        // read the bytes again.
        const test::UnreadableFile unreadable(afConfig("Screen.cfg"));
        test::ScriptedDialogHost host;
        host.expectMessage("Error Reading Window Place",
                           QStringLiteral("Error #75 | The file Screen.cfg could not be read: Permission denied. "
                                          "It is left as it is."),
                           MsgResult::Ok);
        std::optional<Failure> told;
        // Loading shows no dialog itself. It returns the default place and hands the failure back
        // in told, for the caller to show.
        EXPECT_EQ(loadscreencfg(told), defaultwindowgeometry(QSize(20000, 15000)));
        ASSERT_TRUE(told);
        showFailure(*told);   // as the main window shows it
        // Not writing is silent: the host expects a single message, and a second prompt would fail
        // the test.
        savescreencfg();

        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(fileBytes(afConfig("Screen.cfg")), mine);
}

TEST(AppFolders, ListOfItemsCfgIsCreatedWithItsDefaults)
{
    afFreshInstall();
    makefolders();
    // Both globals are set to something other than the defaults, so the values checked below must
    // come from the load.
    g().listofitemsline.clear();
    g().listofitemsdesclen = 0;
    loadlistofitemscfg();
    // A missing file is also created, with the line and the width each ended by CR LF.
    EXPECT_EQ(fileBytes(afConfig("_listofitems.cfg")),
              QByteArray("<QTY> <ITEMNUMBER> <DESCRIPTION> <SUBTOTAL> <LINK>\r\n45\r\n"));
    EXPECT_EQ(g().listofitemsline, QStringLiteral("<QTY> <ITEMNUMBER> <DESCRIPTION> <SUBTOTAL> <LINK>"));
    EXPECT_EQ(g().listofitemsdesclen, 45);
}

TEST(AppFolders, ListOfItemsCfgTakesDefaultsForWhatIsMissingAndAWidthOfAtLeast30)
{
    // A width that is there but unusable becomes the minimum of 30, whether it is 12 or "wide",
    // while a missing width line gives the default of 45. 45.5 is rounded to 46, and 70000 is held
    // at 32767, the largest signed 16-bit number.
    const struct { const char* name; QByteArray bytes; const char* line; int desclen; } cases[] = {
        {"both lines", "<QTY> <LINK>\r\n50\r\n", "<QTY> <LINK>", 50},
        {"width below 30", "<QTY>\r\n12\r\n", "<QTY>", 30},
        {"width of letters", "<QTY>\r\nwide\r\n", "<QTY>", 30},
        {"spaces and a half", "<QTY>\r\n 45.5 \r\n", "<QTY>", 46},
        {"beyond a 16-bit number", "<QTY>\r\n70000\r\n", "<QTY>", 32767},
        {"one line", "<QTY> <DESCRIPTION>\r\n", "<QTY> <DESCRIPTION>", 45},
        {"empty", "", "<QTY> <ITEMNUMBER> <DESCRIPTION> <SUBTOTAL> <LINK>", 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        afFreshInstall();
        makefolders();
        writeBytes(afConfig("_listofitems.cfg"), c.bytes);
        loadlistofitemscfg();
        EXPECT_EQ(g().listofitemsline, QString::fromUtf8(c.line));
        EXPECT_EQ(g().listofitemsdesclen, c.desclen);
        EXPECT_EQ(fileBytes(afConfig("_listofitems.cfg")), c.bytes);   // read, never rewritten
    }

    // A file that cannot be read at all: defaults, and the start goes on.
    afFreshInstall();
    makefolders();
    // A folder under the file's name cannot be read as a file, whatever rights the user running
    // the tests has.
    QDir().mkpath(afConfig("_listofitems.cfg"));
    // The last row of the table left 45 here, so without this zero the check below would pass even
    // if the load set nothing.
    g().listofitemsdesclen = 0;
    EXPECT_NO_THROW(loadlistofitemscfg());
    EXPECT_EQ(g().listofitemsdesclen, 45);
}

TEST(AppFolders, ClearsTroubleshootingAndTheOldTemplatesFolder)
{
    afFreshInstall();
    makefolders();
    const QString trouble = g().apppath + QStringLiteral("/Troubleshooting");
    const QString templates = afConfig("Templates");
    QDir().mkpath(trouble + QStringLiteral("/kept"));
    QDir().mkpath(templates);
    for (const QString& file : {trouble + QStringLiteral("/page.htm"), trouble + QStringLiteral("/.hidden"),
                                templates + QStringLiteral("/letter.doc")})
        writeBytes(file, "x");

    cleartroubleshooting();
    // The whole listing must be this one sub-folder, so the hidden file has to be gone as well as
    // the visible one.
    EXPECT_EQ(bm::test::everythingUnder(trouble), QStringList{QStringLiteral("kept")});
    EXPECT_FALSE(QFileInfo::exists(templates));

    // A sub-folder keeps the templates folder; its files still go.
    QDir().mkpath(templates + QStringLiteral("/sub"));
    writeBytes(templates + QStringLiteral("/letter.doc"), "x");
    cleartroubleshooting();
    EXPECT_EQ(bm::test::everythingUnder(templates), QStringList{QStringLiteral("sub")});
}

// The start's clearing walks folders and removes what it finds: through a link that leads out of
// the application folder it removes nothing (another copy's save or change may be under way
// there), and a folder that is itself a link goes as the link, never emptied.
TEST(AppFolders, TheStartsClearingRemovesNothingThroughALink)
{
    afFreshInstall();
    makefolders();
    const QString elsewhere = bm::test::dataHome() + QStringLiteral("/elsewhere");
    const QString leftover = QStringLiteral("Jan_Archive.dat.bmsave-Ab12Cd");
    // Each kind of clearing has its bait outside: one file each behind the Troubleshooting and
    // Templates links, then a half-finished save and a staged transaction file behind the archive
    // link.
    const QStringList outside{elsewhere + QStringLiteral("/trouble/notes.txt"),
                              elsewhere + QStringLiteral("/templates/letter.doc"),
                              elsewhere + QStringLiteral("/2022/") + leftover,
                              elsewhere + QStringLiteral("/2022/Jan_Archive.dat.txn-new")};
    for (const QString& file : outside) {
        QDir().mkpath(QFileInfo(file).path());
        writeBytes(file, "not the program's");
    }
    const QString trouble = g().apppath + QStringLiteral("/Troubleshooting");
    const QString templates = afConfig("Templates");
    // makefolders has made a real folder here, and a link cannot be created while its name is
    // taken.
    QDir(trouble).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/trouble"), trouble));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/templates"), templates));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/2022"), g().apppath + QStringLiteral("/Archive/2022")));
    // The same leftovers inside the application folder go, as ever.
    const QStringList inside{g().apppath + QStringLiteral("/Archive/2023/") + leftover,
                             g().apppath + QStringLiteral("/Archive/2023/Jan_Archive.dat.txn-new")};
    for (const QString& file : inside) {
        QDir().mkpath(QFileInfo(file).path());
        writeBytes(file, "a stopped program's");
    }

    cleartroubleshooting();
    // Only the .bmsave- file in Archive/2023 counts. Following the link to 2022 would have made it
    // 2.
    EXPECT_EQ(removeleftoversaves(), 1);
    // A stray .txn-new file is not a transaction to finish or undo, so the outcome is Nothing
    // although such a file was lying in the archive when the clearing began.
    EXPECT_EQ(recoverStoreTransaction().outcome, StoreRecovery::Outcome::Nothing);

    for (const QString& file : outside)
        EXPECT_EQ(fileBytes(file), "not the program's") << file.toStdString();
    for (const QString& file : inside)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    // isDir is also true for a link to a folder, so isSymLink is asked too: the link must have
    // given way to a real folder.
    EXPECT_TRUE(QFileInfo(trouble).isDir() && !QFileInfo(trouble).isSymLink()) << "a folder of the program's own";
    // exists follows a link to its target and would miss one that dangles, hence the second
    // question.
    EXPECT_FALSE(QFileInfo::exists(templates) || QFileInfo(templates).isSymLink());
}

// Folders that are missing when a file is written into them later (the seller deleted one, or the
// application folder itself) are made as private as the start-up makes them, whatever the umask.
TEST(AppFolders, FoldersMadeAfterTheStartAreTheSellersAloneToo)
{
    // makefolders is left out on purpose: the folders must be missing when the writes below need
    // them.
    afFreshInstall();
    inittreeview();   // the status table's folders and letters go into the tree's nodes
    // Under this umask a folder made in the ordinary way would come out as 0755, so finding 0700
    // shows that the mode is set deliberately. The umask belongs to the whole process and is put
    // back right after the writes.
    const mode_t umaskBefore = ::umask(022);
    initformletters();   // the default status table, \Config\brind.cfg
    writeformletter(QStringLiteral("Thank You"), QStringLiteral("Dear buyer"));
    ::umask(umaskBefore);
    ASSERT_TRUE(QFileInfo::exists(afConfig("brind.cfg")));
    // The space in the letter's name becomes an underscore in the file name.
    ASSERT_TRUE(QFileInfo::exists(g().apppath + QStringLiteral("/FormLetters/Thank_You.txt")));
    for (const QString& folder : {g().apppath, afConfig(""), g().apppath + QStringLiteral("/FormLetters")}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
        // st_mode holds the file type as well, so only the permission bits are compared.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }
}

} // namespace bm::appfolders_test
