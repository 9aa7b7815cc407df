/*
 * Exercises the two CSV exports of the selected records: one with fixed columns, and custom.csv,
 * whose columns a layout file names. A test fills a grid, selects rows, runs the export and reads
 * the file back, through csvFileRows where values matter and as raw bytes where quotes, line ends
 * or an untouched old file matter. The values of custom.csv are also checked without files, by
 * handing getcsvfieldvalue a column name, an address and notes. The exports work from shared
 * grids, settings and window state, so these are set before the call, and the expected boxes are
 * scripted before the command.
 */
#include "reportkit.h"

#include "archive/archiveview.h"
#include "buyers/buyerfiles.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "invoice/addresslines.h"
#include "inventory/inventorygrid.h"
#include "reports/csvexports.h"
#include "reports/ui/customcsvform.h"
#include "support/filesizelimit.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <QFile>

namespace bm::csvexports_test {

using reports_test::csvFileRows;
using reports_test::ReportTest;
using test::ScriptedDialogHost;

// Values that break a file written without care: markup and URL characters, both quotes, blanks at
// the ends, the prefixes a spreadsheet takes for a formula, a comma and line breaks.
const QStringList& hostileValues()
{
    // The tests add one record per value in this order and look for value i in row i + 1, below
    // the header. The empty value at the end covers a cell with nothing to quote.
    static const QStringList values{"A & B <b>x</b>", "#1?a=b%20c", "say \"hi\"", "it's", " padded ",
                                    "=SUM(A1:A2)", "+1", "-1", "@cmd", "one,two", "line one\r\nline two\nthree",
                                    ""};
    return values;
}

class DataCsv : public ReportTest
{
protected:
    // The raw text, for what a CSV reader hides: the quotes round the values and the line ends.
    static QString dataText() { return QString::fromUtf8(storekit::fileBytes(datacsvpath())); }
};

TEST_F(DataCsv, WritesTheKeysAndTheSelectedRecordsInTheTwentyFiveColumnsAsAReaderReadsThemBack)
{
    // Each hostile value is the description of its own record while the other cells stay fixed. A
    // value that broke out of its quotes would push the later columns out of place, and the checks
    // of columns 3, 11 and 21 would notice.
    Grid& grid = fromgrid();
    std::vector<int> selected;
    for (const QString& value : hostileValues())
        selected.push_back(storekit::addRecord(grid, {{"Description", value.toStdString().c_str()},
                                                      {"UserID", "buyer"},
                                                      {"Auction End", "Dec-10-2026 14:05:00"},
                                                      {"Total Charges", "1234.50"}}));
    // This row is not put into the selection, so its text must not reach the file.
    storekit::addRecord(grid, {{"Description", "not selected"}});
    grid.setSelectedRows(selected);

    writedatacsv();

    const std::vector<QStringList> rows = csvFileRows(datacsvpath());
    // Twelve values and the header make 13 rows. A line break that escaped its quotes would raise
    // the count, and the loop below relies on the rows being there.
    ASSERT_EQ(rows.size(), hostileValues().size() + 1);
    EXPECT_EQ(rows[0], datacsvcolumns());
    EXPECT_EQ(rows[0].size(), 25);
    for (qsizetype i = 0; i < hostileValues().size(); ++i) {
        const QStringList& row = rows[static_cast<size_t>(i + 1)];
        ASSERT_EQ(row.size(), 25);
        EXPECT_EQ(row[2], hostileValues()[i]);
        EXPECT_EQ(row[3], QStringLiteral("Dec-10-2026 14:05:00"));
        EXPECT_EQ(row[11], QStringLiteral("1234.50"));
        EXPECT_EQ(row[21], QStringLiteral("buyer"));
    }
    // Searched in the raw text, so a leak into whatever column or extra line is found.
    EXPECT_FALSE(dataText().contains(QStringLiteral("not selected")));
    // Every value quoted, every line ended by CR LF.
    EXPECT_TRUE(dataText().startsWith(QStringLiteral("\"Invoice #\",\"Item #\",\"Description\",")));
    EXPECT_TRUE(dataText().endsWith(QStringLiteral("\"\r\n")));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Done"));
}

TEST_F(DataCsv, TakesTheShownArchiveMonthByItsKeysAndLargeSelectionsWhole)
{
    storekit::addRecord(fromgrid(), {{"Description", "in the folder"}});
    // The folder's record stays selected while the archive is shown, so an export that took the
    // wrong grid would write "in the folder" instead of the archived rows.
    fromgrid().setSelectedRows({1});
    fillarchivehooks();
    Grid& month = archivegrid();
    initarchivegrid(month);
    std::vector<int> selected;
    for (int i = 0; i < 3000; ++i)
        selected.push_back(storekit::addRecord(
            month, {{"Description", ("archived " + std::to_string(i)).c_str()}, {"Status Date", "Jan-05-2024"}}));
    month.setSelectedRows(selected);
    windowstate().workarea.show(WorkAreaGrid::Archive);
    // The test proves something only while the two grids keep this column at different positions:
    // an export that used the folder's column number on the archive would otherwise pass
    // unnoticed.
    ASSERT_NE(month.ColIndex(u"Status Date"), fromgrid().ColIndex(u"Status Date"));

    writedatacsv();

    const std::vector<QStringList> rows = csvFileRows(datacsvpath());
    // 3000 records and the header. The descriptions count from 0, so row 1 holds "archived 0" and
    // row 3000 holds "archived 2999".
    ASSERT_EQ(rows.size(), 3001u);
    EXPECT_EQ(rows[1][2], QStringLiteral("archived 0"));
    EXPECT_EQ(rows[3000][2], QStringLiteral("archived 2999"));
    // Column 24 is the last of the 25, filled from the archive grid's own Status Date column.
    EXPECT_EQ(rows[3000][24], QStringLiteral("Jan-05-2024"));
}

// Without a selection the old export is still replaced, by a file of no bytes and without a header
// line, and "Done" is not shown.
TEST_F(DataCsv, NoSelectionLeavesAnEmptyFileAndTheStatusLineAlone)
{
    storekit::writeBytes(datacsvpath(), "old export");
    storekit::addRecord(fromgrid(), {{"Description", "x"}});
    windowstate().status.setText(QStringLiteral("before"));

    writedatacsv();

    EXPECT_TRUE(QFile::exists(datacsvpath()));
    EXPECT_EQ(storekit::fileBytes(datacsvpath()), QByteArray());
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("before"));
}

TEST_F(DataCsv, AFileThatCannotBeWrittenIsToldInTheStatusLineAndTheOldOneStays)
{
    storekit::writeBytes(datacsvpath(), "old export");
    // One description of 200000 characters takes the file past the limit of 100000 set below, so
    // the write fails on the way.
    storekit::addRecord(fromgrid(), {{"Description", std::string(200000, 'x').c_str()}});
    fromgrid().setSelectedRows({1});
    {
        // The limit object lives just for the export; the checks after the block run without it.
        test::FileSizeLimit limit(100000);
        writedatacsv();
    }
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Error Writing CSV File!"));
    // The old bytes must survive whole, so a failed export may not leave a half-written file in
    // their place.
    EXPECT_EQ(storekit::fileBytes(datacsvpath()), QByteArray("old export"));
}

// ---- custom.csv ----------------------------------------------------------------------------------

AddressLines lines(const char* address)
{
    // Lets a case stand on one line: " / " with its blanks becomes a line break, so "Pat / 1 St"
    // gives two address lines.
    return splitaddress(QString::fromUtf8(address).replace(QLatin1String(" / "), QLatin1String("\r\n")));
}

// Calls the value function directly, so no record, layout or file takes part.
TEST(CustomCsvValue, TheAddressNamesFollowTheLinesOfTheStoredAddress)
{
    struct Case {
        const char* address;
        const char* city;
        const char* state;
        const char* zip;
        const char* country;
        const char* street2;
    };
    // The town line is split at its comma: "Toronto, ON M5V 2T6" gives the city, then ON, then the
    // rest as the code. Without a comma, as in "Springfield IL 62704", city, state and code all
    // stay empty. A country on the last line comes back in capitals, and a second street line is
    // found with or without a country after it.
    const Case cases[] = {
        {"Pat Buyer / 12 Main St / Springfield, IL 62704", "Springfield", "IL", "62704", "", ""},
        {"Pat Buyer / 12 Main St / Apt 4 / Springfield, IL 62704", "Springfield", "IL", "62704", "", "Apt 4"},
        {"Pat Buyer / 12 Main St / Toronto, ON M5V 2T6 / Canada", "Toronto", "ON", "M5V 2T6", "CANADA", ""},
        {"Pat Buyer / 12 Main St / Apt 4 / Springfield, IL 62704 / United States", "Springfield", "IL", "62704",
         "UNITED STATES", ""},
        {"Pat Buyer / 12 Main St / Springfield IL 62704", "", "", "", "", ""},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // The cases share the same check lines, so a failure has to name its address.
        SCOPED_TRACE(c.address);
        const AddressLines address = lines(c.address);
        EXPECT_EQ(getcsvfieldvalue(QStringLiteral("City"), address, QString()), QString::fromUtf8(c.city));
        EXPECT_EQ(getcsvfieldvalue(QStringLiteral("State"), address, QString()), QString::fromUtf8(c.state));
        EXPECT_EQ(getcsvfieldvalue(QStringLiteral("ZIPCODE"), address, QString()), QString::fromUtf8(c.zip));
        EXPECT_EQ(getcsvfieldvalue(QStringLiteral("Country"), address, QString()), QString::fromUtf8(c.country));
        EXPECT_EQ(getcsvfieldvalue(QStringLiteral("Street Address 2"), address, QString()),
                  QString::fromUtf8(c.street2));
    }
}

TEST(CustomCsvValue, NamesPhoneAndTheSellersOwnValues)
{
    struct Case {
        const char* name;
        const char* address;
        const char* notes;
        const char* value;
    };
    // The clock is fixed because "Today's Date" is among the cases: 3 December 2026 must read
    // 12/03/2026, month first and with two digits each.
    clock().setNow(QDateTime(QDate(2026, 12, 3), QTime(9, 0)));
    setSetting(&Settings::selleremail, QStringLiteral("me@shop.example"));
    setSetting(&Settings::sellerphone, QStringLiteral("555-0199"));
    // The name is cut at its first blank: "Pat Q Buyer" gives "Pat" and "Q Buyer". A single word
    // such as "Cher" counts as the last name and leaves the first empty. The phone comes from the
    // line of the notes that begins with "phone:", without the blanks round it. Column names are
    // matched by exact case, so "city" gives nothing although the address has a city, just like a
    // name that is not known.
    const Case cases[] = {
        {"Full Name", "Pat Q Buyer / 1 St", "", "Pat Q Buyer"},
        {"First Name", "Pat Q Buyer / 1 St", "", "Pat"},
        {"Last Name", "Pat Q Buyer / 1 St", "", "Q Buyer"},
        {"First Name", "Cher / 1 St", "", ""},
        {"Last Name", "Cher / 1 St", "", "Cher"},
        {"Street Address 1", "Pat / 1 Main St", "", "1 Main St"},
        {"Buyer's Phone", "", "Ship fast\r\nphone: 555-0100 \r\nThanks", "555-0100"},
        {"Buyer's Phone", "", "no number here", ""},
        {"Today's Date", "", "", "12/03/2026"},
        {"Your Email", "", "", "me@shop.example"},
        {"Your Phone", "", "", "555-0199"},
        {"<BLANK>", "Pat / 1 St", "", ""},
        {"Not A Field", "Pat / 1 St", "", ""},
        {"city", "Pat / 1 St / Springfield, IL 62704", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(getcsvfieldvalue(QString::fromUtf8(c.name), lines(c.address), QString::fromUtf8(c.notes)),
                  QString::fromUtf8(c.value));
    }
}

// Adds a buyer with a stored address to the common setup, so that a record which carries just a
// user id can fill the address columns.
class CustomCsv : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        QDir().mkpath(g().apppath + QStringLiteral("/AddressInfo"));
        // Stored under "pat", the user id the records below carry; City and ZIPCODE are looked up
        // through it.
        addressmagic(QStringLiteral("pat"), QStringLiteral("Pat Buyer\r\n12 Main St\r\nSpringfield, IL 62704"), false);
    }
    // Writes the bytes as they are, so a test can put blank lines, padding or no names at all into
    // the layout.
    static void layout(const QByteArray& lines) { storekit::writeBytes(customcsvpath(), lines); }
    // Queues the two boxes of a successful run in the order they appear: the question, answered
    // Yes, then "Done!". Tests whose run is refused or fails queue their own boxes instead.
    static void expectWritten(ScriptedDialogHost& host)
    {
        host.expectMessage("Confirm Write Custom CSV", "Write custom.csv file to Brindlemark folder ?", MsgResult::Yes);
        host.expectMessage("CSV File Written", "Done!", MsgResult::Ok);
    }
};

TEST_F(CustomCsv, WritesTheLayoutsColumnsForTheSelectedRecordsAsAReaderReadsThemBack)
{
    Grid& grid = fromgrid();
    std::vector<int> selected;
    for (const QString& value : hostileValues())
        selected.push_back(storekit::addRecord(grid, {{"UserID", "pat"},
                                                      {"Description", value.toStdString().c_str()},
                                                      {"Auction End", "Dec-10-2026 14:05:00"},
                                                      {"Status Date", ""}}));
    // The last record has no buyer to look up and a Status Date that is no date.
    selected.push_back(storekit::addRecord(grid, {{"UserID", ""}, {"Status Date", "someday"}}));
    grid.setSelectedRows(selected);
    // Names trimmed, blank lines skipped, "<BLANK>" a column each time; more than fifty names cut.
    QByteArray file = "  UserID  \r\n\r\n   \r\nDescription\r\n<BLANK>\r\n<BLANK>\r\nAuction End\r\nStatus Date\r\n"
                      "City\r\nZIPCODE\r\nNo Such Name\r\n";
    // Nine names stand above and fifty follow, 59 in all, so the last nine fall beyond the limit
    // and 41 "Item #" columns remain.
    for (int i = 0; i < 50; ++i)
        file += "Item #\r\n";
    layout(file);
    // The value one asks for the header line, which is why the file has one row more than the
    // selection.
    setSetting(&Settings::csvheader, std::int16_t(1));

    ScriptedDialogHost host;
    expectWritten(host);
    writeCustomCsvCommand();

    const std::vector<QStringList> rows = csvFileRows(customcsvfilepath());
    ASSERT_EQ(rows.size(), selected.size() + 1);
    ASSERT_EQ(rows[0].size(), kMostCustomColumns);
    // The header repeats the trimmed names. "<BLANK>" and the unknown name keep their columns too,
    // so the columns after them do not shift.
    EXPECT_EQ(rows[0].mid(0, 10), (QStringList{"UserID", "Description", "<BLANK>", "<BLANK>", "Auction End",
                                               "Status Date", "City", "ZIPCODE", "No Such Name", "Item #"}));
    for (qsizetype i = 0; i < hostileValues().size(); ++i) {
        const QStringList& row = rows[static_cast<size_t>(i + 1)];
        ASSERT_EQ(row.size(), kMostCustomColumns);
        // "Dec-10-2026 14:05:00" becomes "12/10/2026": the month as a number and the time dropped.
        // The blank columns and the unknown name give empty cells.
        EXPECT_EQ(row.mid(0, 9), (QStringList{"pat", hostileValues()[i], "", "", "12/10/2026", "", "Springfield",
                                              "62704", ""}));
    }
    // A record without a buyer has no address; a date that does not read as one stays as it is.
    EXPECT_EQ(rows.back().mid(4, 4), (QStringList{"", "someday", "", ""}));
}

TEST_F(CustomCsv, TheHeaderLineOnlyWhenTheSettingIsOneAndAnEmptyLayoutWritesNothing)
{
    storekit::addRecord(fromgrid(), {{"UserID", "pat"}});
    fromgrid().setSelectedRows({1});
    // Minus one is tried beside zero because a check for "not zero" would write the header for it.
    for (const std::int16_t header : {std::int16_t(0), std::int16_t(-1)}) {
        SCOPED_TRACE(header);
        setSetting(&Settings::csvheader, header);
        layout("UserID\r\n");
        ScriptedDialogHost host;
        expectWritten(host);
        writeCustomCsvCommand();
        // Compared as whole bytes: one quoted value and its line end, with no header before it.
        EXPECT_EQ(storekit::fileBytes(customcsvfilepath()), QByteArray("\"pat\"\r\n"));
    }
    setSetting(&Settings::csvheader, std::int16_t(1));
    // The layout exists but names no column. The run still asks and says "Done!", yet not even the
    // header line is written, although the setting asks for one.
    layout("\r\n  \r\n");
    ScriptedDialogHost host;
    expectWritten(host);
    writeCustomCsvCommand();
    EXPECT_TRUE(QFile::exists(customcsvfilepath()));
    EXPECT_EQ(storekit::fileBytes(customcsvfilepath()), QByteArray());
}

TEST_F(CustomCsv, WithoutALayoutTheLayoutWindowOpensAndNothingIsWritten)
{
    storekit::addRecord(fromgrid(), {{"UserID", "pat"}});
    fromgrid().setSelectedRows({1});
    ScriptedDialogHost host;
    // The export itself asks nothing: it answers that there is no layout, and its command says so.
    EXPECT_EQ(writecustomcsv([] {
                  // Being called at all is the failure, so the export has to look for the layout
                  // before it puts its question.
                  ADD_FAILURE() << "asked without a layout";
                  return false;
              }).ending,
              CustomCsvRun::Ending::NoLayout);
    host.expectMessage("Custom Layout Not Found", "Custom CSV Layout Not Defined", MsgResult::Ok);
    // The layout window is closed at once without a layout being saved, so the command has nothing
    // to export afterwards.
    host.expectDialog("customcsvform", [](QDialog&) { return 0; });
    writeCustomCsvCommand();
    // Both the box and the window must have been shown, not just allowed.
    EXPECT_EQ(host.pending(), 0);
    EXPECT_FALSE(QFile::exists(customcsvfilepath()));

    // With a layout in place the question does come, and No must leave no file behind.
    layout("UserID\r\n");
    host.expectMessage("Confirm Write Custom CSV", "Write custom.csv file to Brindlemark folder ?", MsgResult::No);
    writeCustomCsvCommand();
    EXPECT_FALSE(QFile::exists(customcsvfilepath()));
}

TEST_F(CustomCsv, DoesNothingWithoutASelectionOrWhileTheArchiveOrInventoryHidesTheRecords)
{
    layout("UserID\r\n");
    storekit::addRecord(fromgrid(), {{"UserID", "pat"}});
    ScriptedDialogHost host; // any box would fail the test
    writeCustomCsvCommand();
    // From here the record is selected, so the first call tested the missing selection and the
    // next two test the shown grid alone. The fixed-column export differs here: it takes the
    // archive when that is shown.
    fromgrid().setSelectedRows({1});
    windowstate().workarea.show(WorkAreaGrid::Archive);
    writeCustomCsvCommand();
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    writeCustomCsvCommand();
    EXPECT_FALSE(QFile::exists(customcsvfilepath()));
}

TEST_F(CustomCsv, AFileThatCannotBeWrittenIsToldAndNeverDone)
{
    storekit::writeBytes(customcsvfilepath(), "old export");
    storekit::addRecord(fromgrid(), {{"UserID", "pat"}, {"Description", std::string(200000, 'x').c_str()}});
    fromgrid().setSelectedRows({1});
    layout("Description\r\n");
    ScriptedDialogHost host;
    // The question is answered as usual, but the second box is the error instead of "Done!", so
    // expectWritten does not fit here.
    host.expectMessage("Confirm Write Custom CSV", "Write custom.csv file to Brindlemark folder ?", MsgResult::Yes);
    host.expectMessage("Error Writing custom.csv", test::containing(QStringLiteral("custom.csv")), MsgResult::Ok);
    {
        test::FileSizeLimit limit(100000);
        writeCustomCsvCommand();
    }
    EXPECT_EQ(storekit::fileBytes(customcsvfilepath()), QByteArray("old export"));
}

// Both failures come after the question is answered Yes, and the old export must outlast either.
TEST_F(CustomCsv, ALayoutOrBuyerFileThatCannotBeReadIsToldAndTheOldFileStays)
{
    storekit::addRecord(fromgrid(), {{"UserID", "pat"}});
    fromgrid().setSelectedRows({1});
    struct Case {
        const char* what;
        QString unreadable;     // made a folder, so it exists but cannot be read
        const char* title;
    };
    const Case cases[] = {
        {"layout", customcsvpath(), "Custom Layout Not Read"},
        {"buyer file", buyerfilepath(BuyerFile::Address, QStringLiteral("pat")), "Error SearchAddress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storekit::writeBytes(customcsvfilepath(), "old export");
        // Written anew in each pass, since the first one removes the layout file. "City" is what
        // makes the export need the buyer's address file.
        layout("UserID\r\nCity\r\n");
        // A folder cannot be made where a file of that name stands, so the file goes first.
        QFile::remove(c.unreadable);
        ASSERT_TRUE(QDir().mkpath(c.unreadable));
        ScriptedDialogHost host; // no "Done!"
        host.expectMessage("Confirm Write Custom CSV", "Write custom.csv file to Brindlemark folder ?", MsgResult::Yes);
        host.expectMessage(c.title, test::TextMatch(), MsgResult::Ok);
        writeCustomCsvCommand();
        EXPECT_EQ(storekit::fileBytes(customcsvfilepath()), QByteArray("old export"));
        // The folder has to go before the next pass, which writes a layout file at the path the
        // first case had blocked.
        ASSERT_TRUE(QDir(c.unreadable).removeRecursively());
    }
}

} // namespace bm::csvexports_test
