/*
 * Tests what the program asks of the desktop: opening addresses and files, playing a sound, the
 * clipboard, and the lock that keeps a second copy off the same folder. The opening tests never
 * need a real browser: they read the addresses collected in openedUrls(), or install an opener
 * that fails and watch what reaches the page fallback. The files they need are written into the
 * test's data home, and the lock tests work with real lock files and a real ended process.
 */
#include "platform/desktop.h"

#include "support/desktopopener.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Returns the path even when the write failed, with the failure recorded against the running test;
// a fatal ASSERT cannot be used in a function that returns a value. The file is closed on return,
// so callers find all its bytes on disk.
QString writeDesktopFixture(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(bm::test::dataHome()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

TEST(OpenUrlOrFile, RefusesWhatIsNeitherAWebAddressNorAnExistingFile)
{
    const QString missing = QDir(bm::test::dataHome()).filePath(QStringLiteral("missing.htm"));
    // Being well formed is not enough: the file address and the absolute path are both valid but
    // name a file that was not created. The relative name is refused although it looks like a
    // page.
    const struct
    {
        const char* name;
        QString target;
    } cases[] = {
        {"script address", QStringLiteral("javascript:alert(1)")},
        {"file address of a missing file", QUrl::fromLocalFile(missing).toString()},
        {"missing absolute path", missing},
        {"another scheme", QStringLiteral("ftp://example.com/pics/1.jpg")},
        {"command line", QStringLiteral("/tmp/x; rm -rf ~ && $(reboot) | cat `id`")},
        {"relative name", QStringLiteral("invoice.htm")},
        {"web scheme without host", QStringLiteral("http://")},
        {"web address with a space in the host", QStringLiteral("https://exa mple.com/")},
        {"empty", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_FALSE(bm::openUrlOrFile(c.target, &why));
        EXPECT_FALSE(why.isEmpty());
    }
    // Checked once after the loop, so it covers all the cases together. The test does not clear
    // the list itself and so counts on starting with an empty one.
    EXPECT_TRUE(bm::test::openedUrls().empty());
}

TEST(OpenUrlOrFile, HandsWebAddressesAndExistingFilesToTheDesktop)
{
    const QString file = writeDesktopFixture(QStringLiteral("invoice 1.htm"), "<html></html>");
    const struct
    {
        const char* name;
        QString target;
        QUrl opened;
    } cases[] = {
        {"https address", QStringLiteral("https://example.com/itm?id=1&x=2"),
         QUrl(QStringLiteral("https://example.com/itm?id=1&x=2"))},
        {"query with a space", QStringLiteral("https://example.com/sch/?q=blue vase"),
         QUrl(QStringLiteral("https://example.com/sch/?q=blue%20vase"))},
        {"http address in capitals", QStringLiteral("HTTP://example.com/"),
         QUrl(QStringLiteral("http://example.com/"))},
        {"absolute path", file, QUrl::fromLocalFile(file)},
        {"file address", QUrl::fromLocalFile(file).toString(), QUrl::fromLocalFile(file)},
        {"folder", bm::test::dataHome(), QUrl::fromLocalFile(bm::test::dataHome())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the size of 1 below counts only this call.
        bm::test::openedUrls().clear();
        QString why;
        EXPECT_TRUE(bm::openUrlOrFile(c.target, &why)) << why.toStdString();
        // Fatal, because front() on an empty vector is undefined.
        ASSERT_EQ(bm::test::openedUrls().size(), 1u);
        EXPECT_EQ(bm::test::openedUrls().front(), c.opened);
    }
}

TEST(OpenUrlOrFile, APageOrATextFileTheDesktopCannotOpenGoesToTheFallbackAndAnyOtherFileIsToldWhereItIs)
{
    // Stands for a desktop that has no program for anything, which forces the fallback path.
    bm::setUrlOpener([](const QUrl&) { return false; });
    std::vector<QUrl> shown;
    bool fallbackShows = true;
    // The callback holds references to shown and fallbackShows, which live only as long as this
    // test; it must be taken out again before they go.
    bm::setPageFallback([&](const QUrl& url) {
        shown.push_back(url);
        return fallbackShows;
    });
    const QString invoice = writeDesktopFixture(QStringLiteral("Invoice 12.HTML"), "<html></html>");
    const QString pdf = writeDesktopFixture(QStringLiteral("labels.pdf"), "%PDF-1.4");
    const QString csv = writeDesktopFixture(QStringLiteral("sales.csv"), "a,b\r\n");
    const QString list = writeDesktopFixture(QStringLiteral("Mailing_List.TXT"), "ann@example.com\r\n");
    const struct
    {
        const char* name;
        QString target;
        bool fallbackShows;
        bool opened;
        // An empty address means the fallback must not be called at all for this case.
        QUrl shown;
        // Fragments the explanation must contain; they are matched in any order, so the wording
        // around them may change.
        QStringList why;
    } cases[] = {
        {"web address, shown in the pane", QStringLiteral("https://example.com/help.htm"), true, true,
         QUrl(QStringLiteral("https://example.com/help.htm")), {}},
        {"html file in capitals, shown in the pane", invoice, true, true, QUrl::fromLocalFile(invoice), {}},
        {"web address the pane cannot show either", QStringLiteral("https://example.com/"), false, false,
         QUrl(QStringLiteral("https://example.com/")), {QStringLiteral("No web browser")}},
        {"pdf is no page", pdf, true, false, QUrl(),
         {QStringLiteral("\"labels.pdf\""), QDir::toNativeSeparators(bm::test::dataHome())}},
        {"csv is no page", QUrl::fromLocalFile(csv).toString(), true, false, QUrl(), {QStringLiteral("\"sales.csv\"")}},
        {"text file, shown in the pane", list, true, true, QUrl::fromLocalFile(list), {}},
        {"text file the pane cannot show either, told where it is", list, false, false, QUrl::fromLocalFile(list),
         {QStringLiteral("\"Mailing_List.TXT\""), QDir::toNativeSeparators(bm::test::dataHome())}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        fallbackShows = c.fallbackShows;
        QString why;
        EXPECT_EQ(bm::openUrlOrFile(c.target, &why), c.opened);
        EXPECT_EQ(shown, c.shown.isEmpty() ? std::vector<QUrl>{} : std::vector<QUrl>{c.shown});
        // An explanation is given exactly when nothing was opened: a case answered by the fallback
        // must leave it empty.
        EXPECT_EQ(why.isEmpty(), c.opened) << why.toStdString();
        for (const QString& part : c.why)
            EXPECT_TRUE(why.contains(part)) << why.toStdString();
    }
    bm::setPageFallback({});
}

TEST(PlayWavFile, ReturnsWithoutPlayingForAMissingFileOrOneThatIsNoSound)
{
    EXPECT_FALSE(bm::playWavFile(QDir(bm::test::dataHome()).filePath(QStringLiteral("Sounds/bid.wav"))));
    EXPECT_FALSE(bm::playWavFile(QString()));
    // This file exists, so the refusal has to come from its contents and not from the lookup.
    EXPECT_FALSE(bm::playWavFile(writeDesktopFixture(QStringLiteral("gavel.wav"), "this is not a RIFF file")));
}

TEST(Clipboard, GivesBackTheTextPutThere)
{
    // The tab, the line break and the letter outside ASCII must all survive the round trip.
    const QString text = QStringLiteral("Item 1234567890\tJürgen\nsecond line");
    bm::setClipboardText(text);
    EXPECT_EQ(bm::clipboardText(), text);
}

TEST(RunningCopyLock, ASecondCopyOnTheSameFolderIsTurnedAwayUntilTheFirstEnds)
{
    const QString folder = QDir(bm::test::dataHome()).filePath(QStringLiteral("Brindlemark"));
    // Held by pointer so that the first lock can be let go in the middle of the test.
    auto first = std::make_unique<bm::RunningCopyLock>(folder);
    EXPECT_TRUE(first->acquired());
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the check must not write into the application folder";
    {
        bm::RunningCopyLock second(folder);
        EXPECT_FALSE(second.acquired());
        EXPECT_TRUE(second.anotherCopyRuns());
    }
    // The first lock is still held here, which shows that locks on different folders do not block
    // each other.
    EXPECT_TRUE(bm::RunningCopyLock(QDir(bm::test::dataHome()).filePath(QStringLiteral("Other"))).acquired());
    first.reset();
    EXPECT_TRUE(bm::RunningCopyLock(folder).acquired());
}

TEST(RunningCopyLock, TakesOverALockLeftByACopyThatDied)
{
    const QString folder = bm::test::dataHome();
    const QString lockPath = bm::RunningCopyLock::lockPath(folder);

    // A genuine lock file, then the same bytes under the id of a process that has ended.
    QByteArray contents;
    {
        // Held only long enough to copy its bytes. Leaving the block unlocks and removes the file,
        // so the forged one has to be written after it.
        QLockFile live(lockPath);
        ASSERT_TRUE(live.tryLock(0));
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    // Read before waitForFinished, since QProcess reports 0 once the process has ended.
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const qsizetype firstLineEnd = contents.indexOf('\n');
    // Rejects both a missing line break (-1) and an empty first line (0).
    ASSERT_GT(firstLineEnd, 0);
    // Only the process id on the first line changes; mid() keeps the line break and all after it.
    // With a dead id of 977, "4321\nrest" becomes "977\nrest".
    contents = QByteArray::number(deadPid) + contents.mid(firstLineEnd);
    {
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    bm::RunningCopyLock lock(folder);
    EXPECT_TRUE(lock.acquired());
}

} // namespace
