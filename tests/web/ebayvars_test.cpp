/*
 * Tests the ebayvars table from look-up to download. Look-ups search the loaded grid first; a key
 * that is missing, or has too many rows to use, forces a download, and EbayVarsStop ends the
 * asking operation if that does not help. An ordinary download first compares
 * settings().ebayvarsstamp with the vendor's stamp and may find nothing to fetch. The simulated
 * server plays the vendor and records requests, so the tests can tell an answer from the installed
 * table from one that needed the network. calls() separates a stopped operation from a program
 * that saves and ends, which happens when no table is loaded and none can be had.
 */
#include "webtestenv.h"

#include "platform/clock.h"
#include "web/pagetext.h"

#include <QFileInfo>
#include <functional>

#include <QTimeZone>

#include <sys/stat.h>

using bm::test::ScriptedDialogHost;
using bm::test::containing;
using namespace bm;
using namespace bm::webtest;

namespace {

class EbayVars : public WebTest
{
protected:
    // Counts failed attempts as well as answered ones, since the server records the request either
    // way. Stamp requests go to another path and are not mixed in.
    int requestsFor(const QString& path) const
    {
        int n = 0;
        for (const auto& r : sim->requests())
            n += r.path == path ? 1 : 0;
        return n;
    }
    // A valid table file of exactly `size` bytes.
    static QByteArray tableOfSize(qsizetype size, const QString& rows = QString())
    {
        const QString head = QStringLiteral("key\tc1\tc2\tc3\tc4\tc5\n") + rows + QStringLiteral("pad\t");
        // Measures the table with an empty pad cell, then fills that cell with as many letters as
        // are lacking. This works because each 'x' adds one byte to the file; `size` must not be
        // below the measured base.
        const qsizetype base = sim::Server::tableFromTsv(head + QStringLiteral("\t\t\t\t\n")).size();
        return sim::Server::tableFromTsv(head + QString(size - base, QLatin1Char('x')) + QStringLiteral("\t\t\t\t\n"));
    }
};

TEST_F(EbayVars, LookupsMatchWholeKeysWithoutLetterCaseFromTheSecondRow)
{
    // The first row is a title row and is never matched. Of two rows with the same key the upper
    // one answers, and column 5 is the last value column.
    installTable(QStringLiteral("onlyfirst\ttitle row\t\t\t\t\n"
                                "signinurl\thttps://signin.example/[USERID]\tc2\tc3\tc4\tc5\n"
                                "signinurl\tsecond row\t\t\t\t\n"));
    EXPECT_EQ(getebayvar(QStringLiteral("SIGNINURL"), 1), QStringLiteral("https://signin.example/[USERID]"));
    EXPECT_EQ(getebayvar(QStringLiteral("signinurl"), 5), QStringLiteral("c5"));
    EXPECT_TRUE(sim->requests().empty());
}

TEST_F(EbayVars, AKeyFoundNowhereForcesOneDownloadThenTellsTheSellerAndStops)
{
    // "onlyfirst" stands in the title row alone, so it counts as missing although its text is in
    // the table.
    installTable(QStringLiteral("onlyfirst\ttitle row\t\t\t\t\nsigninurl\tx\t\t\t\t\n"));
    settings().ebayvarsstamp = QStringLiteral("Jan-01-2024 00:00:00");
    ScriptedDialogHost host;
    host.expectMessage("Variable Not Found", "\"onlyfirst\" Variable Missing from ebayvars3.dat", MsgResult::Ok);
    EXPECT_THROW(getebayvar(QStringLiteral("onlyfirst"), 1), EbayVarsStop);
    // One request, not two: the first attempt succeeds, and a second is made only after a failure.
    // The key is absent from the new table as well, so the look-up still stops.
    EXPECT_EQ(requestsFor(QStringLiteral("/ebayvars3.dat")), 1);
    EXPECT_TRUE(calls().isEmpty());
    // The download installed the vendor's table.
    EXPECT_EQ(getebayvar(QStringLiteral("maxtip"), 1), QStringLiteral("120"));
}

// Each way of looking a key up, while the vendor's site cannot be reached and the installed table
// lacks the key: one forced download (its two attempts), each message once, one help page, and a stop
// that ends the asking operation while the program goes on.
TEST_F(EbayVars, AMissingKeyWhileTheVendorIsDownStopsAfterOneDownloadAndOneOfEachMessage)
{
    const struct { const char* name; std::function<void()> lookup; } cases[] = {
        {"one cell", [] { getebayvar(QStringLiteral("nosuchkey"), 1); }},
        {"marker list", [] {
             QStringList list;
             getebayvarlist(list, QStringLiteral("nosuchkey"));
         }},
        {"page value", [] { parsepagevalue(QStringLiteral("<B>page</B>"), QStringLiteral("nosuchkey")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installServedTable();
        // Requests and opened pages pile up over the loop, so they are cleared to make the counts
        // below belong to one case.
        sim->clearRequests();
        opened.clear();
        sim->setPageMode(QStringLiteral("/ebayvars3.dat"), sim::PageMode::Missing);
        sim->setPageMode(QStringLiteral("/needvars.cfg"), sim::PageMode::Missing);
        settings().ebayvarsstamp = QStringLiteral("Jan-01-2024 00:00:00");
        ScriptedDialogHost host;
        host.expectMessage("Error Downloading ebayvars3.dat", "Unable to Download ebayvars3.dat", MsgResult::Ok);
        host.expectMessage("Variable Not Found", "\"nosuchkey\" Variable Missing from ebayvars3.dat", MsgResult::Ok);
        EXPECT_THROW(c.lookup(), EbayVarsStop);
        EXPECT_EQ(requestsFor(QStringLiteral("/ebayvars3.dat")), 2);
        EXPECT_EQ(opened, (std::vector<QString>{sim->baseUrl() + QStringLiteral("/eBayvars.htm")}));
        EXPECT_TRUE(calls().isEmpty()) << "the program goes on";
        EXPECT_EQ(getebayvar(QStringLiteral("maxtip"), 1), QStringLiteral("120")) << "the installed table still answers";
    }
}

// A key with more rows than a marker list holds gives the page reader no markers; the forced
// download that follows cannot be had while the vendor is down. The reading operation stops there,
// as after a missing key, instead of going on and asking again for every later value.
TEST_F(EbayVars, AnUnusableMarkerKeyWhileTheVendorIsDownStopsAfterOneDownload)
{
    // 26 rows are one more than a marker list takes. The maxtip row is there so that a later
    // look-up can show the installed table survived the failed download.
    QString tsv = QStringLiteral("key\t\t\t\t\t\nmaxtip\t120\t\t\t\t\n");
    for (int i = 1; i <= 26; ++i)
        tsv += QStringLiteral("many\tm%1\t\t\t\t\n").arg(i);
    installTable(tsv);
    sim->setPageMode(QStringLiteral("/ebayvars3.dat"), sim::PageMode::Missing);
    sim->setPageMode(QStringLiteral("/needvars.cfg"), sim::PageMode::Missing);
    settings().ebayvarsstamp = QStringLiteral("Jan-01-2024 00:00:00");
    ScriptedDialogHost host;
    host.expectMessage("Error Downloading ebayvars3.dat", "Unable to Download ebayvars3.dat", MsgResult::Ok);
    EXPECT_THROW(parsepagevalue(QStringLiteral("<B>page</B>"), QStringLiteral("many")), EbayVarsStop);
    EXPECT_EQ(requestsFor(QStringLiteral("/ebayvars3.dat")), 2);
    EXPECT_EQ(opened, (std::vector<QString>{sim->baseUrl() + QStringLiteral("/eBayvars.htm")}));
    EXPECT_TRUE(calls().isEmpty()) << "the program goes on";
    EXPECT_EQ(getebayvar(QStringLiteral("maxtip"), 1), QStringLiteral("120")) << "the installed table still answers";

    // With the vendor back, the download is had and the value is simply not there.
    sim->setPageMode(QStringLiteral("/ebayvars3.dat"), sim::PageMode::Normal);
    // The same 26 rows are served again, so the key stays unusable even after a good download. The
    // reader then returns an empty string instead of stopping, and the request count is the two
    // failed attempts plus this one.
    sim->setEbayvarsBytes(bigTable(tsv));
    EXPECT_EQ(parsepagevalue(QStringLiteral("<B>page</B>"), QStringLiteral("many")), QString());
    EXPECT_EQ(requestsFor(QStringLiteral("/ebayvars3.dat")), 3);
}

TEST_F(EbayVars, AKeyMissingLocallyIsFoundInTheDownloadedTable)
{
    installTable(QStringLiteral("key\t\t\t\t\t\nother\tx\t\t\t\t\n"));
    sim->setEbayvarsBytes(bigTable(QStringLiteral("key\t\t\t\t\t\nfreshkey\tfresh value\t\t\t\t\n")));
    // The value comes back from the same call that found the key missing: after the download the
    // look-up is made again in the new table.
    EXPECT_EQ(getebayvar(QStringLiteral("freshkey"), 1), QStringLiteral("fresh value"));
    EXPECT_EQ(requestsFor(QStringLiteral("/ebayvars3.dat")), 1);
}

// Keys are looked up through an index of the table: letter case is ignored beyond ASCII too (the
// Kelvin sign is a K), the rows come in table order, and a table changed since the last look-up is
// read as it is now.
TEST_F(EbayVars, LookupsFollowTheTableAsItIsNowInItsOrderWhateverTheLetters)
{
    installTable(QStringLiteral("key\t\t\t\t\t\n"
                                "KIND\ta\t\t\t\t\n"
                                "\u212Aind\tb\t\t\t\t\n"
                                "Gr\u00FCn\tg\t\t\t\t\n"
                                "kind\tc\t\t\t\t\n"));
    const auto firstCells = [](const QString& key) {
        QStringList list;
        getebayvarlist(list, key);
        // The list gets four cells for every matching row, empty ones included; dropping the
        // empties leaves just the first cells to compare.
        list.removeAll(QString());
        return list;
    };
    EXPECT_EQ(firstCells(QStringLiteral("kind")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(getebayvar(QStringLiteral("GR\u00DCN"), 1), QStringLiteral("g"));
    // These edits go straight to the grid after look-ups have already used it. Row 4 loses the key
    // and row 3 gains it, so the list must change from a, b, c to a, b, g; an index kept from
    // before would still give c.
    ebayvarsgrid().setTextMatrix(4, 0, QStringLiteral("other"));
    ebayvarsgrid().setTextMatrix(3, 0, QStringLiteral("Kind"));
    EXPECT_EQ(firstCells(QStringLiteral("KIND")), (QStringList{"a", "b", "g"}));
    EXPECT_EQ(getebayvar(QStringLiteral("Other"), 1), QStringLiteral("c"));
    EXPECT_TRUE(sim->requests().empty());
}

TEST_F(EbayVars, MarkerListsTakeEveryRowOfTheKeyInOrderUpTo25Rows)
{
    QString tsv = QStringLiteral("key\t\t\t\t\t\n");
    for (int i = 1; i <= 3; ++i)
        tsv += QStringLiteral("three\ta%1\tb%1\tc%1\td%1\te%1\n").arg(i);
    for (int i = 1; i <= 26; ++i)
        tsv += QStringLiteral("many\tm%1\t\t\t\t\n").arg(i);
    installTable(tsv);
    QStringList list{QStringLiteral("already there")};
    // Three rows of four cells make 12, the number added and not the list's new length of 13. The
    // fifth value column (e1 to e3) is left out, and what the list held before stays in front.
    EXPECT_EQ(getebayvarlist(list, QStringLiteral("Three")), 12);
    EXPECT_EQ(list, (QStringList{QStringLiteral("already there"), "a1", "b1", "c1", "d1", "a2", "b2", "c2", "d2", "a3",
                                 "b3", "c3", "d3"}));
    QStringList many;
    // One row over the limit gives 0, not the first 25 rows.
    EXPECT_EQ(getebayvarlist(many, QStringLiteral("many")), 0);
}

TEST_F(EbayVars, TheStampCheckComparesTheVendorsStampInWholeMinutes)
{
    // An update is due from six minute boundaries on: 10:05:59 has crossed five and 10:06:00 six,
    // though only a second lies between them. A readable reply replaces the stored stamp even when
    // it is older or asks for no update. A reply of 25 characters is still read up to its line
    // end, while one of 14 or 26 is ignored.
    const struct { const char* name; QByteArray reply; bool update; QString stampAfter; } cases[] = {
        {"5 minutes later", "Dec-10-2005 10:05:59\r\n", false, QStringLiteral("Dec-10-2005 10:05:59")},
        {"6 minute boundaries later", "Dec-10-2005 10:06:00\r\n", true, QStringLiteral("Dec-10-2005 10:06:00")},
        {"older", "Dec-09-2005 10:00:00\r\n", false, QStringLiteral("Dec-09-2005 10:00:00")},
        {"cut at the first line (25 characters)", "Dec-10-2005 10:06:00\r\nabc", true,
         QStringLiteral("Dec-10-2005 10:06:00")},
        {"14 characters: nothing changes", "Dec-10-2005 10", false, QStringLiteral("Dec-10-2005 10:00:00")},
        {"26 characters: nothing changes", "Dec-10-2005 10:06:00\r\nabcd", false, QStringLiteral("Dec-10-2005 10:00:00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings().ebayvarsstamp = QStringLiteral("Dec-10-2005 10:00:00");
        sim->setNeedvarsBody(c.reply);
        EXPECT_EQ(checkebayvarsupdate(), c.update);
        EXPECT_EQ(settings().ebayvarsstamp, c.stampAfter);
    }
}

TEST_F(EbayVars, AStampThatCannotBeHadAsksForADownload)
{
    // No set-up is undone between cases, so each must override what the one before it left. The
    // time-out case does so by replacing the Missing mode of the same page.
    const struct { const char* name; std::function<void(sim::Server&)> setup; const char* error; } cases[] = {
        {"garbage stamp", [](sim::Server& s) { s.setNeedvarsBody("not a date, at all\r\n"); }, "Error 13 | "},
        {"vendor unreachable", [](sim::Server& s) { s.setPageMode(QStringLiteral("/needvars.cfg"), sim::PageMode::Missing); },
         "Error 35764 | "},
        {"time-out", [](sim::Server& s) { s.setPageMode(QStringLiteral("/needvars.cfg"), sim::PageMode::NeverAnswers);
                                          // The short time-out keeps this case from holding up the
                                          // run, as the page never answers.
                                          getnetform().Inet9->setRequestTimeoutMs(300); }, "Error 35761 | "},
        // Last: the stamp must come from the vendor over https; a plain-http vendor elsewhere is not asked.
        {"vendor site not https", [](sim::Server& s) { setSiteAddressesForTests(QStringLiteral("http://vendor.invalid"),
                                                                              s.baseUrl()); }, "Error 35766 | "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup(*sim);
        settings().ebayvarsstamp = QStringLiteral("Dec-10-2005 10:00:00");
        ScriptedDialogHost host;
        host.expectMessage("Error Retrieving eBayvars Key", containing(QLatin1String(c.error)), MsgResult::Ok);
        // An unknown stamp counts as outdated: the answer is to download, and the stored stamp is
        // emptied so that the old one is not compared again.
        EXPECT_TRUE(checkebayvarsupdate());
        EXPECT_TRUE(settings().ebayvarsstamp.isEmpty());
    }
}

TEST_F(EbayVars, AnEmptyStampIsSetToTheEbayClockWithoutAskingTheVendor)
{
    bm::clock().setLocalZone(QTimeZone(QByteArrayLiteral("UTC")));
    bm::clock().setNow(QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0), QTimeZone(QByteArrayLiteral("UTC"))));
    g().ebayhouroffset = -7;
    EXPECT_TRUE(checkebayvarsupdate());
    // 12:00 UTC with the offset of -7 gives 05:00. The stamp must also reach the saved settings
    // within the same call, which the read-back below checks.
    EXPECT_EQ(settings().ebayvarsstamp, QStringLiteral("Jun-01-2024 05:00:00"));
    const auto saved = savedSettings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->ebayvarsstamp, QStringLiteral("Jun-01-2024 05:00:00"));
    EXPECT_TRUE(sim->requests().empty());
}

TEST_F(EbayVars, ADownloadNeedsAtLeast10002BytesAndInstallsThemUnchanged)
{
    // One byte under the minimum makes a complete and well-formed table count as a failed
    // download, so it is tried twice like an unanswered request.
    sim->setEbayvarsBytes(tableOfSize(10001));
    ScriptedDialogHost host;
    host.expectMessage("Error Downloading ebayvars3.dat", "Unable to Download ebayvars3.dat", MsgResult::Ok);
    EXPECT_FALSE(downloadebayvars());
    EXPECT_EQ(requestsFor(QStringLiteral("/ebayvars3.dat")), 2);
    EXPECT_EQ(opened, (std::vector<QString>{sim->baseUrl() + QStringLiteral("/eBayvars.htm")}));
    // No table at all and none to be had: the program saves and ends.
    EXPECT_EQ(calls(), (QStringList{"saveBeforeExit", "endProgram"}));

    // The failure above ended the program, and once it is ending no more downloads are asked for.
    // Without this reset the good table would never be requested.
    resetWebGlobals();
    calls().clear();
    const QByteArray good = tableOfSize(10002, QStringLiteral("goodkey\tyes\t\t\t\t\n"));
    sim->setEbayvarsBytes(good);
    EXPECT_TRUE(downloadebayvars());
    QFile file(ebayvarsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), good);
    EXPECT_EQ(getebayvar(QStringLiteral("goodkey"), 1), QStringLiteral("yes"));
    EXPECT_EQ(progressValue(), 0);
    EXPECT_EQ(statusLine(), QString());
    EXPECT_TRUE(calls().isEmpty());
}

// A \Config folder that is missing when the table arrives is made for the seller alone.
TEST_F(EbayVars, ADownloadIntoAMissingConfigFolderMakesItPrivate)
{
    QDir(g().apppath).removeRecursively();
    sim->setEbayvarsBytes(tableOfSize(10002));
    ScriptedDialogHost host;   // the new stamp is saved first, and config.cfg has no folder yet
    host.expectMessage("Error Saving Config File", containing(QStringLiteral("config.cfg")), MsgResult::Ok);
    // With this mask a folder made with default rights would come out as 0755, so 0700 below shows
    // that the code sets the rights itself. The mask belongs to the whole process, so it is put
    // back before any ASSERT can leave the test.
    const mode_t umaskBefore = ::umask(022);
    const bool downloaded = downloadebayvars();
    ::umask(umaskBefore);
    ASSERT_TRUE(downloaded);
    // Both levels were removed, so both the program folder and the one holding the table have to
    // be made anew and private.
    for (const QString& folder : {g().apppath, QFileInfo(ebayvarsPath()).absolutePath()}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }
}

TEST_F(EbayVars, AFailedDownloadKeepsTheInstalledTableAndTheProgramGoesOn)
{
    for (const BrokenPage& c : kBrokenPages) {
        SCOPED_TRACE(c.name);
        installServedTable();
        const QByteArray before = sim->ebayvarsBytes();
        sim->setPageMode(QStringLiteral("/ebayvars3.dat"), c.mode);
        // An empty stamp calls for a download without asking the vendor for its stamp, and the
        // check fills it from the eBay clock. Finding it empty again at the end therefore shows
        // that the failure cleared it.
        settings().ebayvarsstamp.clear();
        ScriptedDialogHost host;
        host.expectMessage("Error Downloading ebayvars3.dat", "Unable to Download ebayvars3.dat", MsgResult::Ok);
        EXPECT_FALSE(downloadebayvars());
        EXPECT_TRUE(calls().isEmpty());
        EXPECT_EQ(getebayvar(QStringLiteral("maxtip"), 1), QStringLiteral("120"));
        QFile file(ebayvarsPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        // The next sign-in tries again instead of trusting a stamp of a table it never got.
        EXPECT_TRUE(settings().ebayvarsstamp.isEmpty());
    }
}

TEST_F(EbayVars, ANewerStampDownloadsAndAnOlderOneDoesNot)
{
    installServedTable();
    settings().ebayvarsstamp = QStringLiteral("Jan-01-2024 00:00:00");
    sim->setStamp(QStringLiteral("Jan-01-2024 00:00:00"));
    // True means that a usable table is at hand, not that one was fetched: with equal stamps
    // nothing is downloaded.
    EXPECT_TRUE(downloadebayvars());
    EXPECT_EQ(requestsFor(QStringLiteral("/ebayvars3.dat")), 0);

    sim->setStamp(QStringLiteral("Feb-01-2024 00:00:00"));
    sim->setEbayvarsBytes(bigTable(QStringLiteral("key\t\t\t\t\t\nnewkey\tnew\t\t\t\t\n")));
    EXPECT_TRUE(downloadebayvars());
    EXPECT_EQ(requestsFor(QStringLiteral("/ebayvars3.dat")), 1);
    // After the update the stored stamp is the vendor's own, so the next comparison starts from
    // the table just installed.
    EXPECT_EQ(settings().ebayvarsstamp, QStringLiteral("Feb-01-2024 00:00:00"));
    EXPECT_EQ(getebayvar(QStringLiteral("newkey"), 1), QStringLiteral("new"));
}

TEST_F(EbayVars, NoTableAndNoneObtainableEndsTheProgramAfterSaving)
{
    sim->setPageMode(QStringLiteral("/ebayvars3.dat"), sim::PageMode::Missing);
    ScriptedDialogHost host;
    host.expectMessage("Error Downloading ebayvars3.dat", "Unable to Download ebayvars3.dat", MsgResult::Ok);
    EXPECT_THROW(getebayvar(QStringLiteral("signinurl"), 1), EbayVarsStop);
    EXPECT_EQ(calls(), (QStringList{"saveBeforeExit", "endProgram"}));
    QStringList list;
    // The second look-up stops at once, with no message and no request, because the program is
    // already ending; the count below stays at the first call's two attempts.
    EXPECT_THROW(getebayvarlist(list, QStringLiteral("signinurl")), EbayVarsStop);
    EXPECT_EQ(requestsFor(QStringLiteral("/ebayvars3.dat")), 2) << "nothing more is asked once the program ends";
}

TEST_F(EbayVars, ATableFileThatCannotBeLoadedIsKeptAsideNeverDeleted)
{
    const QByteArray damaged = "BMTABLE\t1\t5\t6\nshort\n";
    writeFileAtomically(ebayvarsPath(), damaged);
    loadebayvars();
    EXPECT_EQ(ebayvarsgrid().Rows(), 0);
    EXPECT_FALSE(QFile::exists(ebayvarsPath()));
    // The kept file's name ends in a part that varies, so it is found by pattern. The size has to
    // be asserted before front() is used, which must not be called on an empty list.
    const QStringList aside = QDir(QFileInfo(ebayvarsPath()).absolutePath())
                                  .entryList({QStringLiteral("ebayvars3.dat.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(ebayvarsPath()).absolutePath() + QLatin1Char('/') + aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
}

TEST_F(EbayVars, ATableThatFailsToLoadAgainKeepsTheLoadedOneWhileTheVendorIsDown)
{
    installServedTable();
    // The grid is already loaded and only the file on disk is spoilt. Loading again moves that
    // file aside but must not empty the grid, or the look-up below would have to go to the vendor,
    // who is down.
    writeFileAtomically(ebayvarsPath(), "BMTABLE\t1\t5\t6\nshort\n");
    loadebayvars();   // as the eBay preferences' update command does
    EXPECT_FALSE(QFile::exists(ebayvarsPath()));
    sim->setPageMode(QStringLiteral("/ebayvars3.dat"), sim::PageMode::Missing);
    sim->setPageMode(QStringLiteral("/needvars.cfg"), sim::PageMode::Missing);
    EXPECT_EQ(getebayvar(QStringLiteral("maxtip"), 1), QStringLiteral("120"));
    EXPECT_TRUE(sim->requests().empty());
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(EbayVars, TheStartUpStepsLoadTheTableApplyTheInternetSettingsAndSetTheEbayClock)
{
    // The bytes are put on disk without loading them, so the look-up at the end can succeed only
    // if loadebayvars read the file.
    writeFileAtomically(ebayvarsPath(), sim->ebayvarsBytes());
    settings().inettimeout = 33;
    bm::clock().setLocalZone(QTimeZone(QByteArrayLiteral("UTC")));
    bm::clock().setNow(QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0), QTimeZone(QByteArrayLiteral("UTC"))));
    g().ebayhouroffset = -7;
    updateebayclock();
    applyinetsettings();
    loadebayvars();
    EXPECT_EQ(webg().ebayclock, QStringLiteral("Jun-01-2024 05:00:00"));
    EXPECT_EQ(getnetform().Inet1->RequestTimeout(), 33);
    EXPECT_EQ(getebayvar(QStringLiteral("maxtip"), 1), QStringLiteral("120"));
    EXPECT_TRUE(sim->requests().empty());
}

TEST_F(EbayVars, SitefixMovesAddressesToTheUkSiteOnlyWhileListingThere)
{
    // The address holds the site name three times to show two rules: every lower-case "ebay.com"
    // is replaced, in the query as well as in the host, while "EBAY.COM" stays because letter case
    // counts.
    const QString us = QStringLiteral("https://cgi5.ebay.com/ws/eBayISAPI.dll?x=ebay.com&y=EBAY.COM");
    const struct { const char* name; QString postsite; bool posting; QString expected; } cases[] = {
        {"UK while posting", QStringLiteral("UK"), true,
         QStringLiteral("https://cgi5.ebay.co.uk/ws/eBayISAPI.dll?x=ebay.co.uk&y=EBAY.COM")},
        {"UK but not posting", QStringLiteral("UK"), false, us},
        {"US while posting", QString(), true, us},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings().postsite = c.postsite;
        webg().postinginprogress = c.posting;
        EXPECT_EQ(sitefix(us), c.expected);
    }
}

TEST_F(EbayVars, TheServedTableIsAWholeTableFileOfTheRequiredSize)
{
    const QByteArray bytes = sim->ebayvarsBytes();
    // 10002 bytes is the least a download accepts; a smaller served table would make the tests
    // that download it fail for the wrong reason.
    EXPECT_GE(bytes.size(), 10002);
    const TableData table = parseTable(bytes);
    EXPECT_EQ(table.cols, 6);
    // "{SIM}" is a placeholder that must have been filled in before the table is served.
    EXPECT_FALSE(bytes.contains("{SIM}"));
    installServedTable();
    for (const char* key : {"time_ebay", "time_canada", "time_uk", "time_au", "signinurl", "sellerlist_url_chunks"}) {
        SCOPED_TRACE(key);
        // The search starts at row 1, as look-ups do, so a key that stood only in the title row
        // would not pass.
        EXPECT_GE(ebayvarsgrid().FindRow(QLatin1String(key), 1, 0, false, true), 1);
    }
}

} // namespace
