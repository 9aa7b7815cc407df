/*
 * Checks a zip archive class through whole round trips on real files. Members are added or removed
 * on an object, save() carries the result to the path, and a second object opened on that path
 * shows what reached the disk. Archives that the class would refuse to write are built with libzip
 * directly, and the finished ones are read by the unzip tool where it is installed. Refusals are
 * told apart by the kind of the thrown error, and after each failure the tests look at what is
 * left on disk.
 */
#include "platform/ziparchive.h"

#include "platform/savefile.h"
#include "gridtestutil.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <zip.h>

#include <cerrno>

namespace {

using bm::ZipArchive;
using bm::ZipArchiveError;
using bm::test::fileBytes;
using bm::test::pathIn;
using bm::test::writeBytes;

// An archive written by libzip directly, with whatever member names it is given: the program's own
// writer refuses names that are no plain file names, a hostile archive need not.
QByteArray foreignArchive(const std::vector<std::pair<QByteArray, QByteArray>>& members)
{
    const QString path = pathIn(QStringLiteral("foreign-build.zip"));
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, content] : members) {
        // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it, and
        // reads it only when the archive is closed. The contents in members must therefore outlive
        // zip_close below, which they do as the caller's vector.
        zip_source_t* source = zip_source_buffer(archive, content.constData(), static_cast<zip_uint64_t>(content.size()), 0);
        EXPECT_GE(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8), 0) << name.constData();
    }
    // libzip writes the file here, not in the calls above, so the bytes can be read only after
    // this has succeeded.
    EXPECT_EQ(zip_close(archive), 0);
    const QByteArray bytes = fileBytes(path);
    QFile::remove(path);
    return bytes;
}

TEST(ZipArchive, PacksFilesListsExtractsAndDeletesMembers)
{
    const QString folder = pathIn(QStringLiteral("files"));
    QDir().mkpath(folder);
    writeBytes(folder + QStringLiteral("/Blue_Vase__0.dat"), "vase listing");
    writeBytes(folder + QStringLiteral("/Red Lamp__7.dat"), QByteArray(100000, 'x') + "end");
    const QString path = pathIn(QStringLiteral("export.dat"));
    {
        // The path has no file yet, so the object starts empty and existed() is false. The block
        // ends its life before the file is opened again, so what follows rests on the saved file
        // alone.
        ZipArchive archive(path);
        EXPECT_FALSE(archive.existed());
        archive.add(folder + QStringLiteral("/Blue_Vase__0.dat"));
        archive.add(folder + QStringLiteral("/Red Lamp__7.dat"));
        archive.addBytes(QStringLiteral("_invexport.dat"), "table");
        archive.save();
    }
    ZipArchive back(path);
    EXPECT_TRUE(back.existed());
    EXPECT_EQ(back.members(), (QStringList{"Blue_Vase__0.dat", "Red Lamp__7.dat", "_invexport.dat"}));
    // Compressed: the 100,000 repeated letters take far less room than they hold.
    EXPECT_LT(QFileInfo(path).size(), 5000);

    const QString target = pathIn(QStringLiteral("out/Red Lamp__7.dat"));
    QDir().mkpath(QFileInfo(target).path());
    // Extraction has to replace this file whole: the comparison below would fail on any remains of
    // the old text.
    writeBytes(target, "an older file there");
    back.extract(target);
    EXPECT_EQ(fileBytes(target), QByteArray(100000, 'x') + "end");
    // Found by the file name part of the path, without regard to letter case.
    back.extract(pathIn(QStringLiteral("out/BLUE_VASE__0.dat")));
    // The output takes the spelling that was asked for, not the one stored in the archive.
    EXPECT_EQ(fileBytes(pathIn(QStringLiteral("out/BLUE_VASE__0.dat"))), "vase listing");
    try {
        back.extract(pathIn(QStringLiteral("out/Green__0.dat")));
        ADD_FAILURE() << "extracted a member that is not there";
    } catch (const ZipArchiveError& e) {
        EXPECT_EQ(e.kind(), ZipArchiveError::Kind::NoSuchMember);
    }
    // The failed lookup must not leave an empty file behind under the requested name.
    EXPECT_FALSE(QFileInfo::exists(pathIn(QStringLiteral("out/Green__0.dat"))));

    // remove() also ignores letter case and answers whether a member went. The second call, though
    // spelled as the member was stored, finds nothing left and answers false.
    EXPECT_TRUE(back.remove(QStringLiteral("red lamp__7.dat")));
    EXPECT_FALSE(back.remove(QStringLiteral("Red Lamp__7.dat")));
    back.save();
    EXPECT_EQ(ZipArchive(path).members(), (QStringList{"Blue_Vase__0.dat", "_invexport.dat"}));

    // An archive of nothing is no archive: the file goes.
    back.remove(QStringLiteral("Blue_Vase__0.dat"));
    back.remove(QStringLiteral("_invexport.dat"));
    back.save();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(ZipArchive, AMemberOfTheSameNameInAnyLetterCaseIsReplacedInItsPlace)
{
    ZipArchive archive(pathIn(QStringLiteral("a.dat")));
    archive.addBytes(QStringLiteral("WIDGET__7.dat"), "old");
    archive.addBytes(QStringLiteral("Other__0.dat"), "other");
    archive.addBytes(QStringLiteral("Widget__7.dat"), "new");
    // The third add takes over the first slot along with its new spelling, so the list has two
    // entries and Widget stays ahead of Other. Appending it instead would give Other first.
    EXPECT_EQ(archive.members(), (QStringList{"Widget__7.dat", "Other__0.dat"}));
    EXPECT_EQ(archive.read(QStringLiteral("widget__7.dat")), "new");
}

TEST(ZipArchive, AMemberWhoseNameWouldLeaveTheFolderIsNeverExtracted)
{
    // Besides climbing and absolute paths, the list has names with a backslash, which is a
    // separator on Windows only, and sub/inner.dat, which would stay below the folder. Both are
    // refused too, as the rule asks for a plain file name and not merely for a path that ends up
    // inside.
    const QByteArray hostile[] = {
        "../escape.dat", "../../escape.dat", "sub/../../escape.dat", "/tmp/bm-absolute-escape.dat",
        "..\\escape.dat", "..", "sub/inner.dat",
    };
    std::vector<std::pair<QByteArray, QByteArray>> members;
    for (const QByteArray& name : hostile)
        members.emplace_back(name, "payload");
    members.emplace_back("plain.dat", "fine");
    const QString path = pathIn(QStringLiteral("hostile.dat"));
    writeBytes(path, foreignArchive(members));

    const QString folder = pathIn(QStringLiteral("deep/target"));
    QDir().mkpath(folder);
    // Taken after the folder is made and the archive written, so that any difference found after
    // the loop comes from the extractions.
    const QStringList before = bm::test::everythingUnder(bm::test::dataHome());
    // Opening succeeds in spite of the bad names. Each is refused only when it is extracted, which
    // keeps plain.dat within reach further down.
    const ZipArchive archive(path);
    for (const QByteArray& name : hostile) {
        SCOPED_TRACE(name.constData());
        EXPECT_FALSE(bm::isSafeMemberName(QString::fromUtf8(name)));
        try {
            archive.extractInto(QString::fromUtf8(name), folder);
            ADD_FAILURE() << "extracted";
        } catch (const ZipArchiveError& e) {
            EXPECT_EQ(e.kind(), ZipArchiveError::Kind::UnsafeName);
            EXPECT_TRUE(e.message().contains(QStringLiteral("no plain file name"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(bm::test::everythingUnder(bm::test::dataHome()), before);
    // Names no zip writer here would store are refused by the same rule.
    for (const QString& name : {QStringLiteral("a\u0001b.dat"), QStringLiteral("tab\tname.dat"), QString(),
                                QString(256, QLatin1Char('x'))})
        EXPECT_FALSE(bm::isSafeMemberName(name)) << name.toStdString();
    // An absolute path need not lie under the data folder, so the listing compared above could
    // miss this file; it is looked for by itself.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/bm-absolute-escape.dat")));
    // The plain member beside them comes out where it belongs.
    EXPECT_EQ(archive.extractInto(QStringLiteral("plain.dat"), folder), folder + QStringLiteral("/plain.dat"));
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/plain.dat")), "fine");
    // And the program itself never names a member that way.
    ZipArchive ours(pathIn(QStringLiteral("ours.dat")));
    EXPECT_THROW(ours.addBytes(QStringLiteral("../x.dat"), "x"), ZipArchiveError);
}

TEST(ZipArchive, ADamagedArchiveIsReportedNamingItsFile)
{
    ZipArchive good(pathIn(QStringLiteral("good.dat")));
    good.addBytes(QStringLiteral("Vase__0.dat"), QByteArray("a listing that compresses, ").repeated(200));
    // The archive is taken as bytes without a save, and the damaged cases are cut or changed from
    // this one copy.
    const QByteArray bytes = good.bytes();
    QByteArray flipped = bytes;
    // A byte inside the compressed data of the first member: its check sum no longer holds.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x55);

    // A zip file ends with the record that leads to its list of members, so losing as few as five
    // bytes from the end is enough to make it unreadable.
    const struct {
        const char* name;
        QByteArray bytes;
        // Only the last case lowers this limit. Its bytes are intact, but the one member unpacks
        // to 27 x 200 = 5400 bytes, over the 100 allowed, and that is reported as damage as well.
        qint64 maxMember;
    } cases[] = {
        {"empty file", QByteArray(), ZipArchive::kDefaultMaxMemberBytes},
        {"not a zip file", "BMTABLE\t1\t1\t1\nItem\nEND\n", ZipArchive::kDefaultMaxMemberBytes},
        {"cut short", bytes.left(bytes.size() / 2), ZipArchive::kDefaultMaxMemberBytes},
        {"last bytes cut", bytes.chopped(5), ZipArchive::kDefaultMaxMemberBytes},
        {"compressed data changed", flipped, ZipArchive::kDefaultMaxMemberBytes},
        {"member larger than allowed", bytes, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathIn(QStringLiteral("Spring_Stock.dat"));
        writeBytes(path, c.bytes);
        try {
            // The constructor itself must throw: damage is found on opening, before any member is
            // asked for.
            ZipArchive archive(path, c.maxMember);
            ADD_FAILURE() << "read a damaged archive";
        } catch (const ZipArchiveError& e) {
            EXPECT_EQ(e.kind(), ZipArchiveError::Kind::Damaged);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The archive Spring_Stock.dat is damaged")))
                << e.message().toStdString();
        }
        // The damaged file is left as it was.
        EXPECT_EQ(fileBytes(path), c.bytes);
    }
}

TEST(ZipArchive, AFailedSaveLeavesTheOldArchiveWhole)
{
    const QString path = pathIn(QStringLiteral("kept.dat"));
    ZipArchive archive(path);
    archive.addBytes(QStringLiteral("One__0.dat"), "one");
    archive.save();
    // The state to be kept: one member, saved normally before the failure is set up.
    const QByteArray before = fileBytes(path);
    archive.addBytes(QStringLiteral("Two__0.dat"), "two");
    // The hook answers an errno value for each step of a save, 0 letting the step go on. Here only
    // the rename fails, as if the disk were full.
    bm::setSaveStepFailureForTests([](bm::SaveStep step) { return step == bm::SaveStep::Rename ? ENOSPC : 0; });
    try {
        archive.save();
        ADD_FAILURE() << "a failed save answered success";
    } catch (const ZipArchiveError& e) {
        EXPECT_EQ(e.kind(), ZipArchiveError::Kind::Unwritable);
    }
    // The hook is not tied to this archive object, so it is cleared before other saves can meet
    // it.
    bm::setSaveStepFailureForTests({});
    EXPECT_EQ(fileBytes(path), before);
    // The object in memory holds both members by now; a fresh one shows that the file still has
    // only the first.
    EXPECT_EQ(ZipArchive(path).members(), QStringList{"One__0.dat"});
}

TEST(ZipArchive, UnzipAcceptsTheArchivesTheProgramWrites)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        GTEST_SKIP() << "unzip is not installed here, so the archives are not checked by another zip reader";
    const QString path = pathIn(QStringLiteral("Spring_Stock.dat"));
    ZipArchive archive(path);
    archive.addBytes(QStringLiteral("Blue_Vase__0.dat"), QByteArray("vase ").repeated(1000));
    // A name outside ASCII and, next, a member with no content are the cases where another reader
    // is likeliest to disagree.
    archive.addBytes(QStringLiteral("Caf\u00e9_Table__9.dat"), "table");
    archive.addBytes(QStringLiteral("_invexport.dat"), "");
    archive.save();
    QProcess test;
    test.start(unzip, {QStringLiteral("-t"), path});
    // The exit code and the output mean something only once unzip has ended, so a timeout stops
    // the test here.
    ASSERT_TRUE(test.waitForFinished(60000));
    const QString out = QString::fromUtf8(test.readAllStandardOutput());
    EXPECT_EQ(test.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("No errors detected"))) << out.toStdString();
    QProcess list;
    // -Z1 prints bare member names, one to a line. The newline after the last would give an empty
    // entry, which the split skips; the order must be the one they were added in.
    list.start(unzip, {QStringLiteral("-Z1"), path});
    ASSERT_TRUE(list.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"Blue_Vase__0.dat", "Caf\u00e9_Table__9.dat", "_invexport.dat"}));
}

} // namespace
