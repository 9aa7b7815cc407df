/*
 * Exercises the shipper and pay method choice lists, which are kept as text files with one entry
 * per line, from the writing of the defaults to reading them back. The shared fixture points the
 * global application path at a test data folder, and the tests then call the create and list
 * functions and check the returned lists, the files on disk, or both. The later tests block or
 * spoil a file's path first, to pin down what happens to data that cannot be read.
 */
#include "core/shippers.h"

#include "core/globals.h"
#include "platform/clock.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/unreadablefile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace shippers_test_detail {

// Order matters: the tests compare this list entry by entry and also join it to get the expected
// file bytes.
const QStringList kShippers = {
    QStringLiteral("Priority Mail"), QStringLiteral("UPS Ground"),     QStringLiteral("UPS 2nd Day Air"),
    QStringLiteral("Parcel Post"),   QStringLiteral("UPS 3 Day Select"), QStringLiteral("Fedex"),
    QStringLiteral("Media Mail"),    QStringLiteral("1st Class Mail"), QStringLiteral("Certified Mail"),
    QStringLiteral("Airborne Express"),
};
const QStringList kPayMethods = {
    QStringLiteral("PayPal"), QStringLiteral("Money Order"), QStringLiteral("Check"),
    QStringLiteral("Cash"),   QStringLiteral("BillPoint"),   QStringLiteral("Credit Card"),
};

// The marker text keeps a file that cannot be opened distinct from an empty one, which gives an
// empty array.
QByteArray choiceFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class ChoiceListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bm::g().apppath = bm::test::dataHome() + QStringLiteral("/Brindlemark");
        ASSERT_TRUE(QDir().mkpath(bm::g().apppath + QStringLiteral("/Config")));
    }
};

TEST_F(ChoiceListTest, MissingFilesGetTheDefaultListsInOrder)
{
    ASSERT_TRUE(bm::createdefaultshippers());
    ASSERT_TRUE(bm::createdefaultpaymethods());
    // join() puts CRLF only between entries, so the final one is added by hand: the last line must
    // be terminated too.
    EXPECT_EQ(choiceFileBytes(bm::shippersfilepath()), kShippers.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    EXPECT_EQ(choiceFileBytes(bm::paymethodsfilepath()), kPayMethods.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    EXPECT_EQ(bm::shipperlist(), kShippers);
    EXPECT_EQ(bm::paymethodlist(), kPayMethods);
}

TEST_F(ChoiceListTest, AnExistingFileIsLeftAsItIsAndReadLineByLine)
{
    // A blank line in the middle counts as an empty entry, and a last line without a break still
    // counts, so the first case gives three entries. A closing line break adds none:
    // "Check\nCash\n" gives two.
    const struct { const char* name; QByteArray bytes; QStringList entries; } cases[] = {
        {"edited list", "UPS Ground\r\n\r\nMy Courier", {QStringLiteral("UPS Ground"), QString(), QStringLiteral("My Courier")}},
        {"list with plain line feeds", "Check\nCash\n", {QStringLiteral("Check"), QStringLiteral("Cash")}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& path : {bm::shippersfilepath(), bm::paymethodsfilepath()}) {
            // Each QFile closes at the end of its pass, which flushes the bytes before the calls
            // below read them.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        }
        EXPECT_TRUE(bm::createdefaultshippers());
        EXPECT_TRUE(bm::createdefaultpaymethods());
        EXPECT_EQ(choiceFileBytes(bm::shippersfilepath()), c.bytes);
        EXPECT_EQ(choiceFileBytes(bm::paymethodsfilepath()), c.bytes);
        EXPECT_EQ(bm::shipperlist(), c.entries);
        EXPECT_EQ(bm::paymethodlist(), c.entries);
    }
}

TEST_F(ChoiceListTest, GivesUpWithoutAMessageWhenTheConfigFolderCannotHoldTheFiles)
{
    // \Config is a file here, so nothing can be created in it.
    ASSERT_TRUE(QDir(bm::g().apppath).rmdir(QStringLiteral("Config")));
    QFile blocker(bm::g().apppath + QStringLiteral("/Config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_FALSE(bm::createdefaultshippers());
    EXPECT_FALSE(bm::createdefaultpaymethods());
    EXPECT_TRUE(bm::shipperlist().isEmpty());
    EXPECT_TRUE(bm::paymethodlist().isEmpty());
}

TEST_F(ChoiceListTest, AnUnreadableListIsKeptAsideNotDeletedBeforeTheDefaultReplacesIt)
{
    // The name of the kept copy carries the date, so the clock is fixed: 5 March 2005 gives
    // "damaged-Mar-05-2005".
    bm::clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(9, 0)));
    // A folder in the file's place cannot be read as a list; the seller's entry inside it stands
    // for what must survive.
    const QString path = bm::shippersfilepath();
    ASSERT_TRUE(QDir().mkpath(path));
    QFile mine(path + QStringLiteral("/my carriers"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();

    {
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Reading List", bm::test::containing("kept as Shippers.cfg.damaged-Mar-05-2005 "),
                              bm::MsgResult::Ok);
        // No create call comes first, so reading the list must itself move the folder aside and
        // return the defaults.
        EXPECT_EQ(bm::shipperlist(), kShippers);
    }
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged-Mar-05-2005/my carriers")));
}

TEST_F(ChoiceListTest, AListThatCannotBeReadIsToldAndLeftAsItIs)
{
    const QString path = bm::shippersfilepath();
    QFile mine(path);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("My Courier\r\n");
    mine.close();
    {
        // The guard is limited to this block because the file's bytes are read again after it.
        const bm::test::UnreadableFile unreadable(path);
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Reading List",
                              QStringLiteral("Error #75 | The file Shippers.cfg could not be read: Permission denied. "
                                             "It is left as it is."),
                              bm::MsgResult::Ok);
        // Unlike the damaged case, the result is empty rather than the defaults.
        EXPECT_EQ(bm::shipperlist(), QStringList());
        EXPECT_TRUE(bm::createdefaultshippers());
    }
    // The wildcard would also match a copy set aside under a longer name, so a single hit shows
    // that none was made.
    EXPECT_EQ(QDir(bm::g().apppath + QStringLiteral("/Config")).entryList({"Shippers.cfg*"}), QStringList{"Shippers.cfg"});
    EXPECT_EQ(choiceFileBytes(path), QByteArray("My Courier\r\n"));
}

} // namespace shippers_test_detail
