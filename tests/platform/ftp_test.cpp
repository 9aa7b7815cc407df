/*
 * Runs the FTP client against a local test server and checks its list parser on fixed lines. The
 * fixture starts a server, logs in and gives each test its own local folder; a test then acts
 * through the connection and looks into the server's root folder on disk for what really arrived.
 * The fixture's tests run once per transfer mode. A failed call leaves its reason in failure(),
 * which the next failure replaces, so it is read straight after the call it belongs to.
 */
#include "platform/ftp.h"

#include "support/ftpserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using bm::FtpConnection;
using Events = std::vector<std::pair<qint64, qint64>>;

// The value at i is (i * 7 + 3) % 256: 3, 10, 17 and so on, repeating after 256 bytes. A transfer
// block is 255 bytes, so a block lost or sent twice shifts the pattern and the comparison fails. A
// shorter result is the beginning of a longer one.
QByteArray bytesOf(qsizetype n)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < n; ++i)
        bytes.append(static_cast<char>((i * 7 + 3) % 256));
    return bytes;
}

// Returns the path so that a file can be written and passed on in one expression. Leaving the
// function closes the file, which writes its bytes out. ASSERT cannot be used here, as it needs a
// function returning void.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A file that cannot be opened reads as "<missing>", so one that is not there cannot pass for an
// empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class FtpAgainstServer : public ::testing::TestWithParam<FtpConnection::Mode>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.startError().isEmpty()) << m_server.startError().toStdString();
        ASSERT_TRUE(m_ftp.open(m_server.host(), m_server.user(), m_server.password(), GetParam()))
            << m_ftp.failure().message.toStdString() << " " << m_ftp.failure().serverReply.toStdString();
    }

    // Members are destroyed in reverse order: the connection goes first, while its server still
    // exists.
    bm::test::LocalFtpServer m_server;
    QTemporaryDir m_local;
    FtpConnection m_ftp;
};

// Progress comes after each block of 255 bytes and once more at the end, so a size gives size /
// 255 + 1 events: 1 for 0 bytes, 2 for 300, and 3 for 510, where the last event repeats {510,
// 510}.
TEST_P(FtpAgainstServer, UploadsArriveByteForByteWithAProgressEventPerBlockAndOneAtTheEnd)
{
    const struct {
        const char* name;
        qsizetype size;
        Events events;
    } cases[] = {
        {"empty file", 0, {{0, 0}}},
        {"one block and a bit", 300, {{255, 300}, {300, 300}}},
        {"two whole blocks", 510, {{255, 510}, {510, 510}, {510, 510}}},
        {"many blocks", 70000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = bytesOf(c.size);
        const QString remote = QStringLiteral("up %1.bin").arg(c.size);
        Events events;
        ASSERT_TRUE(m_ftp.put(writeFile(m_local.filePath(QStringLiteral("src")), bytes), remote,
                              [&events](qint64 done, qint64 total) { events.emplace_back(done, total); }))
            << m_ftp.failure().message.toStdString();
        EXPECT_EQ(readFile(m_server.root() + QLatin1Char('/') + remote), bytes);
        // The table leaves the events empty for the large file, which is checked by count and last
        // event alone: 70000 / 255 + 1 is 275.
        if (!c.events.empty()) {
            EXPECT_EQ(events, c.events);
        } else {
            ASSERT_EQ(events.size(), static_cast<size_t>(c.size / 255 + 1));
            EXPECT_EQ(events.back(), std::make_pair(qint64(c.size), qint64(c.size)));
        }
    }
}

TEST_P(FtpAgainstServer, DownloadReplacesALongerLocalFileWithExactlyTheRemoteBytes)
{
    const QByteArray remote = bytesOf(600);
    writeFile(m_server.root() + QStringLiteral("/pic.jpg"), remote);
    // The old local file begins with the same 600 bytes as the remote one, so a missing truncation
    // would show only in the length, 5000 instead of 600.
    const QString local = writeFile(m_local.filePath(QStringLiteral("pic.jpg")), bytesOf(5000));
    Events events;
    ASSERT_TRUE(m_ftp.get(QStringLiteral("pic.jpg"), local,
                          [&events](qint64 done, qint64 total) { events.emplace_back(done, total); }));
    EXPECT_EQ(readFile(local), remote);
    EXPECT_EQ(events, (Events{{255, 600}, {510, 600}, {600, 600}}));
}

// The remote file shrinks while it is being fetched (the seller's other program replaced it): the
// server ends the transfer early as if it were whole. The short copy never replaces the good file.
TEST_P(FtpAgainstServer, ADownloadCutShortLeavesTheLocalFileAsItWas)
{
    const QString remotePath = m_server.root() + QStringLiteral("/big.jpg");
    const QByteArray remote = bytesOf(8 * 1024 * 1024);
    writeFile(remotePath, remote);
    const QString local = writeFile(m_local.filePath(QStringLiteral("big.jpg")), "good");
    bool cut = false;
    // The cut is made from inside the progress callback, a point at which the transfer is known to
    // be under way. A resize that fails is tried again at the next call.
    const bool received = m_ftp.get(QStringLiteral("big.jpg"), local, [&](qint64, qint64) {
        if (!cut)
            cut = QFile::resize(remotePath, 1000);
    });
    ASSERT_TRUE(cut);
    // Either outcome is allowed, as it depends on how much the server had already read when the
    // file shrank. What is ruled out is success with a short file, or failure with a changed one.
    if (received)
        EXPECT_EQ(readFile(local), remote) << "a download told as whole is the whole file";
    else
        EXPECT_EQ(readFile(local), QByteArray("good"));
}

TEST_P(FtpAgainstServer, FoldersAreMadeEnteredListedRenamedAndRemoved)
{
    ASSERT_TRUE(m_ftp.makeDirectory(QStringLiteral("pics")));
    ASSERT_TRUE(m_ftp.changeDirectory(QStringLiteral("pics")));
    EXPECT_EQ(m_ftp.currentDirectory(), QStringLiteral("/pics"));
    ASSERT_TRUE(m_ftp.put(writeFile(m_local.filePath(QStringLiteral("a")), "abc"), QStringLiteral("a.jpg")));
    ASSERT_TRUE(m_ftp.makeDirectory(QStringLiteral("sub")));
    ASSERT_TRUE(m_ftp.rename(QStringLiteral("a.jpg"), QStringLiteral("b.jpg")));
    EXPECT_EQ(readFile(m_server.root() + QStringLiteral("/pics/b.jpg")), QByteArray("abc"));
    EXPECT_FALSE(QFile::exists(m_server.root() + QStringLiteral("/pics/a.jpg")));

    const auto entries = m_ftp.list();
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2);
    for (const bm::FtpEntry& entry : *entries) {
        SCOPED_TRACE(entry.name.toStdString());
        EXPECT_EQ(entry.directory, entry.name == QLatin1String("sub"));
        // Only the file's size is known here; a folder's size is whatever the server reports.
        if (entry.name == QLatin1String("b.jpg")) {
            EXPECT_EQ(entry.size, 3);
        }
        EXPECT_TRUE(entry.modified.isValid());
    }

    // The folder's contents go first because a folder must be empty to be removed. The change to
    // "/" is needed because names are relative to the current folder: from inside /pics, "pics"
    // would mean /pics/pics.
    ASSERT_TRUE(m_ftp.removeDirectory(QStringLiteral("sub")));
    ASSERT_TRUE(m_ftp.deleteFile(QStringLiteral("b.jpg")));
    ASSERT_TRUE(m_ftp.changeDirectory(QStringLiteral("/")));
    ASSERT_TRUE(m_ftp.removeDirectory(QStringLiteral("pics")));
    EXPECT_FALSE(QDir(m_server.root() + QStringLiteral("/pics")).exists());
}

TEST_P(FtpAgainstServer, RefusalsCarryTheServersReplyAndChangeNothing)
{
    EXPECT_FALSE(m_ftp.changeDirectory(QStringLiteral("nowhere")));
    EXPECT_TRUE(m_ftp.failure().serverReply.startsWith(QLatin1String("550"))) << m_ftp.failure().serverReply.toStdString();
    EXPECT_EQ(m_ftp.currentDirectory(), QStringLiteral("/"));   // still in the login folder

    EXPECT_FALSE(m_ftp.put(writeFile(m_local.filePath(QStringLiteral("x")), "x"), QStringLiteral("nowhere/x.jpg")));
    EXPECT_TRUE(m_ftp.failure().serverReply.startsWith(QLatin1String("550")));

    EXPECT_FALSE(m_ftp.size(QStringLiteral("missing.jpg")));
    EXPECT_FALSE(m_ftp.failure().serverReply.isEmpty());
    const QString local = writeFile(m_local.filePath(QStringLiteral("kept")), "kept");
    EXPECT_FALSE(m_ftp.get(QStringLiteral("missing.jpg"), local));
    EXPECT_EQ(readFile(local), QByteArray("kept"));

    EXPECT_FALSE(m_ftp.removeDirectory(QStringLiteral("nowhere")));
    EXPECT_TRUE(m_ftp.failure().serverReply.startsWith(QLatin1String("550")));
    // A line break in a name would smuggle a command of its own to the server.
    EXPECT_FALSE(m_ftp.makeDirectory(QStringLiteral("a\r\nDELE important")));

    // The local file cannot be opened, so the failure names that file and holds no reply, not even
    // one left from the refusals above.
    EXPECT_FALSE(m_ftp.put(m_local.filePath(QStringLiteral("no such file")), QStringLiteral("y.jpg")));
    EXPECT_TRUE(m_ftp.failure().serverReply.isEmpty());
    EXPECT_TRUE(m_ftp.failure().message.contains(QLatin1String("no such file")));
}

// Every TEST_P of the fixture runs once in each mode. The lambda's result becomes the end of the
// test's name, so the two results must differ.
INSTANTIATE_TEST_SUITE_P(Modes, FtpAgainstServer,
                         ::testing::Values(FtpConnection::Mode::Passive, FtpConnection::Mode::Active),
                         [](const auto& info) {
                             return info.param == FtpConnection::Mode::Passive ? "Passive" : "Active";
                         });

TEST(FtpLogin, AWrongPasswordOrAnAbsentServerIsRefusedWithAClearText)
{
    bm::test::LocalFtpServer server;
    ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
    // One connection object takes all four attempts, so an open that fails must leave it fit for
    // the next, and the last one must succeed.
    FtpConnection ftp;
    EXPECT_FALSE(ftp.open(server.host(), server.user(), QStringLiteral("wrong"), FtpConnection::Mode::Passive));
    EXPECT_FALSE(ftp.isOpen());
    EXPECT_TRUE(ftp.failure().serverReply.startsWith(QLatin1String("530"))) << ftp.failure().serverReply.toStdString();

    EXPECT_FALSE(ftp.open(QStringLiteral("127.0.0.1:1"), server.user(), server.password(), FtpConnection::Mode::Passive));
    EXPECT_TRUE(ftp.failure().serverReply.isEmpty());
    EXPECT_FALSE(ftp.failure().message.isEmpty());

    EXPECT_FALSE(ftp.open(QStringLiteral("user@host/path"), server.user(), server.password(), FtpConnection::Mode::Passive));
    EXPECT_TRUE(ftp.failure().message.contains(QLatin1String("not the name of an FTP server")));

    EXPECT_TRUE(ftp.open(QStringLiteral("ftp://") + server.host() + QLatin1Char('/'), server.user(), server.password(),
                         FtpConnection::Mode::Passive));
}

// A store the host did not finish (its disk filled, the line dropped) leaves no part of the file
// under its name, where a listing's picture would show it broken; a store the host refused before
// it began touches nothing, not even an earlier file of that name.
TEST(FtpStore, AStoreThatFailsPartWayLeavesNoPartOfTheFileAndARefusedOneTouchesNothing)
{
    const struct {
        const char* name;
        // Passed to the test server, which then breaks the store in the way named. The source of 2
        // MiB is well beyond the 65536 given here, so the break falls inside the transfer.
        QStringList failure;
        QByteArray earlier; // the host's file of that name before the store; "" for none
    } cases[] = {
        {"a full disk", {QStringLiteral("--full-after"), QStringLiteral("65536")}, {}},
        {"a full disk over an earlier file", {QStringLiteral("--full-after"), QStringLiteral("65536")}, "earlier"},
        {"a dropped connection", {QStringLiteral("--drop-after"), QStringLiteral("65536")}, {}},
        {"a refused store", {QStringLiteral("--refuse-store")}, "earlier"},
    };
    QTemporaryDir local;
    const QString source = writeFile(local.filePath(QStringLiteral("big.jpg")), bytesOf(2 * 1024 * 1024));
    for (const auto& c : cases) {
        for (const FtpConnection::Mode mode : {FtpConnection::Mode::Passive, FtpConnection::Mode::Active}) {
            SCOPED_TRACE(std::string(c.name) + (mode == FtpConnection::Mode::Active ? " (active)" : " (passive)"));
            bm::test::LocalFtpServer server(c.failure);
            ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
            // In a folder below the login folder, as the picture hosts keep pictures.
            const QString folder = server.root() + QStringLiteral("/pics");
            QDir().mkpath(folder);
            const QString remote = folder + QStringLiteral("/pic 1.jpg");
            if (!c.earlier.isEmpty())
                writeFile(remote, c.earlier);
            FtpConnection ftp;
            ASSERT_TRUE(ftp.open(server.host(), server.user(), server.password(), mode));
            ASSERT_TRUE(ftp.changeDirectory(QStringLiteral("pics")));
            EXPECT_FALSE(ftp.put(source, QStringLiteral("pic 1.jpg")));
            EXPECT_FALSE(ftp.failure().message.isEmpty());
            const bool refused = c.failure.first() == QLatin1String("--refuse-store");
            if (refused) {
                EXPECT_TRUE(ftp.failure().serverReply.startsWith(QLatin1String("550")))
                    << ftp.failure().serverReply.toStdString();
                EXPECT_EQ(readFile(remote), c.earlier);
            }
            // The listing must match exactly: once a store has begun, its failure leaves the
            // folder without the file, even where an earlier file of that name stood before. After
            // a refusal only the earlier file is there.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files),
                      refused ? QStringList{QStringLiteral("pic 1.jpg")} : QStringList())
                << QFileInfo(remote).size() << " bytes left on the host";
        }
    }
}

TEST(FtpListing, UnixAndDosLinesAreBothRead)
{
    // The fixed "now" settles the year of lines that carry none: Jan 05 lies before 10 March 2024
    // and gets 2024, while Dec 24 would lie ahead and gets 2023. Feb 29 is valid because 2024 is a
    // leap year. A Unix line with a year has no time and gets midnight. DOS dates are
    // month-day-year, with 24 read as 2024 and 99 as 1999, and 02:15PM becomes 14:15.
    const QDateTime now(QDate(2024, 3, 10), QTime(12, 0));
    const struct {
        const char* name;
        const char* line;
        bool entry;
        const char* file;
        bool directory;
        qint64 size;
        QDateTime modified;
    } cases[] = {
        {"unix file this year", "-rw-r--r--   1 owner group     300 Jan 05 12:30 bmk_1.jpg", true, "bmk_1.jpg", false, 300,
         QDateTime(QDate(2024, 1, 5), QTime(12, 30))},
        {"unix file dated after today is last year's", "-rw-r--r-- 1 o g 9 Dec 24 08:05 old.gif", true, "old.gif", false, 9,
         QDateTime(QDate(2023, 12, 24), QTime(8, 5))},
        {"unix folder with a year", "drwxr-xr-x 2 o g 4096 Jun  1  2019 my pics", true, "my pics", true, 4096,
         QDateTime(QDate(2019, 6, 1), QTime(0, 0))},
        {"unix without a group", "-rw-r--r-- 1 owner 12 Feb 29 23:59 leap.jpg", true, "leap.jpg", false, 12,
         QDateTime(QDate(2024, 2, 29), QTime(23, 59))},
        {"unix link", "lrwxrwxrwx 1 o g 7 Mar 01 10:00 www -> public", true, "www", false, 7,
         QDateTime(QDate(2024, 3, 1), QTime(10, 0))},
        {"dos file", "03-09-24  02:15PM               1234 Photo 1.JPG", true, "Photo 1.JPG", false, 1234,
         QDateTime(QDate(2024, 3, 9), QTime(14, 15))},
        {"dos folder", "12-31-99  12:00AM       <DIR>          pictures", true, "pictures", true, 0,
         QDateTime(QDate(1999, 12, 31), QTime(0, 0))},
        {"dos with a four-digit year", "01-02-2023  09:07               5 a.gif", true, "a.gif", false, 5,
         QDateTime(QDate(2023, 1, 2), QTime(9, 7))},
        {"total line", "total 12", false, "", false, 0, {}},
        {"garbage", "Welcome, this is not a listing", false, "", false, 0, {}},
        {"blank", "   ", false, "", false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<bm::FtpEntry> entry = bm::parseFtpListLine(QString::fromUtf8(c.line), now);
        ASSERT_EQ(entry.has_value(), c.entry);
        if (!entry)
            continue;
        EXPECT_EQ(entry->name, QString::fromUtf8(c.file));
        EXPECT_EQ(entry->directory, c.directory);
        EXPECT_EQ(entry->size, c.size);
        EXPECT_EQ(entry->modified, c.modified);
    }
    // Of the three lines, the total and the folder's own "." entry are dropped, which leaves x.
    EXPECT_EQ(bm::parseFtpListing("total 2\r\ndrwxr-xr-x 2 o g 0 Jan 01 2020 .\r\n-r--r--r-- 1 o g 1 Jan 01 2020 x\r\n", now).size(),
              1);
}

} // namespace
