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
        bm::test::openedUrls().clear();
        QString why;
        EXPECT_TRUE(bm::openUrlOrFile(c.target, &why)) << why.toStdString();
        ASSERT_EQ(bm::test::openedUrls().size(), 1u);
        EXPECT_EQ(bm::test::openedUrls().front(), c.opened);
    }
}

TEST(OpenUrlOrFile, ReportsADesktopThatCouldNotOpenTheTarget)
{
    bm::setUrlOpener([](const QUrl&) { return false; });
    QString why;
    EXPECT_FALSE(bm::openUrlOrFile(QStringLiteral("https://example.com/"), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("https://example.com/"))) << why.toStdString();
}

TEST(PlayWavFile, ReturnsWithoutPlayingForAMissingFileOrOneThatIsNoSound)
{
    EXPECT_FALSE(bm::playWavFile(QDir(bm::test::dataHome()).filePath(QStringLiteral("Sounds/bid.wav"))));
    EXPECT_FALSE(bm::playWavFile(QString()));
    EXPECT_FALSE(bm::playWavFile(writeDesktopFixture(QStringLiteral("gavel.wav"), "this is not a RIFF file")));
}

TEST(Clipboard, GivesBackTheTextPutThere)
{
    const QString text = QStringLiteral("Item 1234567890\tJürgen\nsecond line");
    bm::setClipboardText(text);
    EXPECT_EQ(bm::clipboardText(), text);
}

TEST(RunningCopyLock, ASecondCopyOnTheSameFolderIsTurnedAwayUntilTheFirstEnds)
{
    const QString folder = QDir(bm::test::dataHome()).filePath(QStringLiteral("Brindlemark"));
    auto first = std::make_unique<bm::RunningCopyLock>(folder);
    EXPECT_TRUE(first->acquired());
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the check must not write into the application folder";
    {
        bm::RunningCopyLock second(folder);
        EXPECT_FALSE(second.acquired());
        EXPECT_TRUE(second.anotherCopyRuns());
    }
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
        QLockFile live(lockPath);
        ASSERT_TRUE(live.tryLock(0));
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const qsizetype firstLineEnd = contents.indexOf('\n');
    ASSERT_GT(firstLineEnd, 0);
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
