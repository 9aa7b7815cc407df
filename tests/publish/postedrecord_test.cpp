/*
 * Checks how a finished post becomes a row of a record folder. scheduledpostresult starts from the
 * page in webg().inetresponse, addpostedrecord from a number already in postitemnumber; both draw
 * on shared posting, listing and global values, which SetUp fills and single tests override.
 * Results are read from fromgrid, the folder on show, and from togrid, the folder loaded back from
 * disk.
 */
#include "web/webtestenv.h"

#include "core/storekit.h"
#include "postingkit.h"

#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "platform/tablefile.h"
#include "publish/posting.h"

#include <optional>

namespace bm::postedrecord_test {

using test::ScriptedDialogHost;

const QString kCurrent = QStringLiteral("ST-Current & Recent");

// The new item recorded after eBay's final page, with a table of the two markers it is read by.
class PostedRecord : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        storekit::freshRecordStore();
        QDir().mkpath(g().apppath + QStringLiteral("/Troubleshooting"));
        // Column c1 is the text that leads to the value, c2 ends that stretch, and c3 and c4
        // enclose the value itself. The pages below write their bold tags in lower case and are
        // still expected to match.
        installTable(QStringLiteral("key\tc1\tc2\tc3\tc4\tc5\n"
                                    "post_itemnumber\tYour item number is\t</P>\t<B>\t</B>\t\n"
                                    "post_scheduled\tscheduled to start on\t</P>\t<B>\t</B>\t\n"));
        // A set zone and time keep the recorded times independent of the machine that runs the
        // test.
        bm::clock().setLocalZone(QTimeZone(QByteArrayLiteral("UTC")));
        bm::clock().setNow(QDateTime(QDate(2026, 3, 4), QTime(9, 0, 0), QTimeZone(QByteArrayLiteral("UTC"))));
        g().currentfolderkey = kCurrent;
        ASSERT_TRUE(loadfolder(kCurrent));
        PostingGlobals& p = postingg();
        p.posttitle = QStringLiteral("Brass Lamp");
        p.postquantity = QStringLiteral("1");
        p.postprice = QStringLiteral("9.99");
        p.postshipping = QStringLiteral("5.50");
        p.postinsurance = QStringLiteral("1.25");
        listingg().postformat = QStringLiteral("Regular");
        listingg().postreserve = QStringLiteral("25");
        g().postvendorid = QStringLiteral("V7");
        g().poststockid = QStringLiteral("CAT-9");
    }
    // The saved "Current & Recent" folder as the next refresh finds it.
    static const Grid& savedFolder(const QString& key = kCurrent)
    {
        // Loading into togrid leaves the rows in fromgrid alone, so the two can be compared. The
        // reference returned is to the shared grid, whose content the next call replaces. EXPECT
        // is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(loadtogrid(key));
        return togrid();
    }
    static QString cell(const Grid& grid, int row, const char* key)
    {
        return grid.TextMatrix(row, grid.colIndexOf(QString::fromLatin1(key)));
    }
};

TEST_F(PostedRecord, ANewItemNumberBecomesARunningSaleSavedInCurrentAndRecent)
{
    webg().inetresponse = QStringLiteral("<html><P>Done. Your item number is <b>110022334455</b>.</P></html>");
    scheduledpostresult();
    EXPECT_EQ(postingg().postitemnumber, QStringLiteral("110022334455"));
    const Grid& saved = savedFolder();
    // The heading row and one record.
    ASSERT_EQ(saved.Rows(), 2);
    // Amounts are expected with two decimals: the reserve set as 25 reads 25.00, and a bid of zero
    // reads .00 without a leading digit.
    const struct {
        const char* key;
        const char* value;
    } columns[] = {
        {"Item #", "110022334455"}, {"Description", "Brass Lamp"}, {"ES", "0"},
{"Current Bid", ".00"}, {"Reserve Amount", "25.00"},
        {"Store", ""}, {"Starting Bid", "9.99"}, {"Qty", "1"}, {"Insurance", "1.25"}, {"Shipping", "5.50"},
        {"Vendor ID", "V7"}, {"Stock ID", "CAT-9"}, {"DI", ""},
    };
    for (const auto& column : columns) {
        SCOPED_TRACE(column.key);
        EXPECT_EQ(cell(saved, 1, column.key), QString::fromLatin1(column.value));
        EXPECT_EQ(cell(fromgrid(), 1, column.key), QString::fromLatin1(column.value));
    }
    EXPECT_FALSE(cell(saved, 1, "Key").isEmpty());
    // The column takes the clock's value at posting, not an end worked out from a duration.
    EXPECT_EQ(cell(saved, 1, "Auction End"), updateebayclock());
}

TEST_F(PostedRecord, TheFormatDecidesStoreStartingBidAndTheMultiQuantityMark)
{
    // Store is 1 for the fixed price and store formats and blank for Dutch. DI needs both the
    // Dutch format and more than one piece: Dutch of 3 gives 1, Dutch of 1 stays blank, and so
    // does a store listing of 4. An empty reserve is recorded as .00.
    const struct {
        const char* name;
        const char* format;
        const char* quantity;
        const char* reserve;
        const char* store, *di, *reserveCell;
    } cases[] = {
        {"Dutch of 3", "Dutch", "3", "", "", "1", ".00"},
        {"Dutch of 1", "Dutch", "1", "", "", "", ".00"},
        {"fixed price", "Fixed Price", "1", "", "1", "", ".00"},
        {"store", "Store", "4", "", "1", "", ".00"},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listingg().postformat = QLatin1String(c.format);
        listingg().postreserve = QLatin1String(c.reserve);
        postingg().postquantity = QLatin1String(c.quantity);
        postingg().postprice = QStringLiteral("19.95");
        // The posting values outlive a case, so this one is emptied before each record.
        postingg().poststore.clear();
        // The counter gives both the item number and the row to look in: 20001 goes to row 1,
        // 20002 to row 2, as records are appended.
        postingg().postitemnumber = QStringLiteral("2000%1").arg(++row);
        ASSERT_TRUE(addpostedrecord());
        EXPECT_EQ(cell(fromgrid(), row, "Store"), QLatin1String(c.store));
        EXPECT_EQ(cell(fromgrid(), row, "DI"), QLatin1String(c.di));
        EXPECT_EQ(cell(fromgrid(), row, "Reserve Amount"), QLatin1String(c.reserveCell));
        EXPECT_EQ(cell(fromgrid(), row, "Starting Bid"), QStringLiteral("19.95"));
    }
    EXPECT_EQ(savedFolder().Rows(), 5);
}

TEST_F(PostedRecord, AScheduledStartOrAPageWithoutANumberRecordsNothing)
{
    // A marker value that shows the difference between the two pages: a scheduled start leaves the
    // number as it was, a page with neither marker empties it.
    postingg().postitemnumber = QStringLiteral("kept");
    webg().inetresponse = QStringLiteral("<P>Your item is scheduled to start on <b>Mar-06-2026 18:15:00</b>.</P>");
    scheduledpostresult();
    EXPECT_EQ(statusLine(), QStringLiteral("Scheduled Item Starts at Mar-06-2026 18:15:00"));
    EXPECT_EQ(postingg().postitemnumber, QStringLiteral("kept"));
    webg().inetresponse = QStringLiteral("<p>Thank you.</p>");
    scheduledpostresult();
    EXPECT_EQ(postingg().postitemnumber, QString());
    EXPECT_EQ(fromgrid().Rows(), 1);
    // No file at all may appear, as even an empty folder written here would mean that a save took
    // place.
    EXPECT_FALSE(QFile::exists(g().apppath + QStringLiteral("/Data/Current & Recent.dat")));
}

TEST_F(PostedRecord, PostingWhileAnotherFolderIsShownSavesItAndShowsCurrentAndRecent)
{
    const QString completed = QStringLiteral("ST-Completed");
    g().currentfolderkey = completed;
    ASSERT_TRUE(loadfolder(completed));
    // Added to the grid only. It can be in the file later only if the folder on show is saved
    // before Current & Recent is loaded in its place.
    storekit::addRecord(fromgrid(), {{"Item #", "555"}, {"Description", "Old Sale"}, {"ES", "3"}});
    postingg().postitemnumber = QStringLiteral("777");
    ASSERT_TRUE(addpostedrecord());
    EXPECT_EQ(g().currentfolderkey, kCurrent);
    EXPECT_EQ(cell(fromgrid(), fromgrid().Rows() - 1, "Item #"), QStringLiteral("777"));
    const Grid& saved = savedFolder(completed);
    ASSERT_EQ(saved.Rows(), 2);
    EXPECT_EQ(cell(saved, 1, "Item #"), QStringLiteral("555"));
}

// A record that cannot be made whole (here a folder without the "DI" column) leaves no half of
// itself behind, whether each record is saved at once or a batch saves the folder at its end: the
// seller is told the next refresh adds the item, so a half record kept would stand twice.
TEST_F(PostedRecord, ARecordThatCannotBeMadeWholeLeavesNoHalfOfItBehind)
{
    for (const bool savedAtEnd : {false, true}) {
        SCOPED_TRACE(savedAtEnd ? "saved at the batch's end" : "saved at once");
        Grid& grid = fromgrid();
        const int rows = grid.Rows();
        const int di = grid.colIndexOf(QStringLiteral("DI"));
        grid.removeCol(di);
        ScriptedDialogHost host;
        // The list is shared by both passes, and the first leaves its message there.
        postingg().told.clear();
        postingg().postitemnumber = QStringLiteral("4242");
        {
            // The batch lasts as long as this object, so the inner block ends it, and the save at
            // its end is over before the rows are checked.
            std::optional<PostedRecordsSavedAtEnd> batch;
            if (savedAtEnd)
                batch.emplace();
            EXPECT_FALSE(addpostedrecord());
        }
        ASSERT_EQ(postingg().told.size(), 1U) << "the run's to tell, no box of its own";
        EXPECT_EQ(postingg().told[0].title, QStringLiteral("Auction Posted"));
        EXPECT_TRUE(postingg().told[0].text.contains(QStringLiteral("could not be recorded")));
        EXPECT_EQ(grid.Rows(), rows);
        for (int r = 1; r < grid.Rows(); ++r)
            EXPECT_NE(cell(grid, r, "Item #"), QStringLiteral("4242"));
        // Puts the column back in its old place for the second pass. The inserted column has no
        // key yet, and lookups go by key, so the key must be set as well.
        grid.insertCols(di, 1);
        grid.setColKey(di, QStringLiteral("DI"));
    }
}

TEST_F(PostedRecord, TheRunningTitleCheckFindsOnlyARunningItemOfThatTitle)
{
    // The ended sale goes in first, so that its title alone can be shown not to count.
    storekit::addRecord(fromgrid(), {{"Description", "Brass Lamp"}, {"ES", "3"}});
    EXPECT_FALSE(titlealreadyrunning(QStringLiteral("brass lamp")));
    // The trailing space and the capitals differ from the title asked for, so the match has to
    // ignore both.
    storekit::addRecord(fromgrid(), {{"Description", "Brass Lamp "}, {"ES", "0"}});
    EXPECT_TRUE(titlealreadyrunning(QStringLiteral("brass lamp")));
    EXPECT_FALSE(titlealreadyrunning(QString()));
}

} // namespace bm::postedrecord_test
