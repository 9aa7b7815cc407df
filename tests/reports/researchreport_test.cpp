/*
 * Builds small result grids in memory, turns them into a research report and checks the HTML page
 * and the CSV rows that come out. The data takes one path: results fills a grid, input lists its
 * rows and the wanted fields, buildresearchreport makes the output, and tableCells parses the page
 * back into text for comparison. Tests on the ResearchFiles fixture go on to pass the output to
 * writeresearchfiles and look at what is on disk, with failures coming back in a list. The grid
 * has to outlive the input, which holds a mere pointer to it.
 */
#include "reportkit.h"

#include "reports/reportgrid.h"
#include "reports/researchreport.h"
#include "platform/tablefile.h"
#include "support/desktopopener.h"
#include "support/filesizelimit.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"
#include "support/valueprinters.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace bm::researchreport_test {

using reports_test::ReportTest;

// A result grid holding the rows, each given by its cells by key.
std::unique_ptr<Grid> results(const std::vector<storekit::Cells>& rows)
{
    auto grid = std::make_unique<Grid>();
    initializereportgrid(*grid);
    for (const storekit::Cells& r : rows)
        storekit::addRecord(*grid, r);
    return grid;
}

// Selects the whole grid by row number, in grid order, without copying cells. The title,
// storedAddress and the flags are left for the test to set afterwards.
ResearchInput input(const Grid& grid, QStringList fields, ResearchKind kind = ResearchKind::ReportTool)
{
    ResearchInput in;
    in.kind = kind;
    in.grid = &grid;
    // Records start at row 1, as the tests that call setText(1, ...) on their first record rely
    // on. A grid without records leaves rows empty.
    for (int r = 1; r < grid.Rows(); ++r)
        in.rows.push_back(r);
    in.fields = std::move(fields);
    return in;
}

// The page's table as a browser reads it: the text of every cell, row by row.
std::vector<QStringList> tableCells(const QByteArray& page)
{
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(page));
    std::vector<QStringList> cells;
    // Walks the direct children of the root frame, so a table nested inside another is not read on
    // its own. Rows of several tables would follow each other in one flat list.
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList row;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cursor = cell.firstCursorPosition();
                // Keeping the anchor at the first position and moving to the last selects the
                // cell's whole content, line breaks included.
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                // Every cell closes with "&nbsp", which browsers read as a non-breaking space even
                // without its semicolon (this parser leaves it as text); line breaks come as separators.
                QString text = cursor.selectedText();
                text.replace(QChar(0x2029), QLatin1Char('\n')).replace(QChar(0x2028), QLatin1Char('\n'));
                // A loop, because a cell can end with more than one: an empty address is written
                // as "&nbsp&nbsp" and would otherwise read back as "&nbsp".
                while (text.endsWith(QLatin1String("&nbsp")))
                    text.chop(5);
                // Trimming also drops the blank written before each heading, so comparisons
                // through this helper cannot see outer spaces.
                row.append(text.trimmed());
            }
            cells.push_back(row);
        }
    }
    return cells;
}

// Compares the page as text and not as a parsed table, so the CRLF line ends, the two blanks
// before align in the totals row and the tags left open all count.
TEST(ResearchPage, ReadsLineForLineAsTheReportToolWritesIt)
{
    auto grid = results({{{"Item #", "123"}, {"Total Charges", "1250"}}});
    ResearchInput in = input(*grid, {QStringLiteral("Item #"), QStringLiteral("Total Charges")});
    // The number picks the comparison word: 1 gives "equals", and 4, used further down, gives
    // "contains".
    in.title = researchtitle(QStringLiteral("Status"), QStringLiteral("Paid"), 1);
    const ResearchOutput out = buildresearchreport(in);
    EXPECT_EQ(QString::fromUtf8(out.page),
              QStringLiteral("<HTML>\r\n"
                             "<BODY topmargin=0 leftmargin=0 rightmargin=0>\r\n"
                             "<TITLE>Items where Status equals &quot;Paid&quot;</TITLE>\r\n"
                             "<TABLE width=100% border=1 cellspacing=0 cellpadding=2>\r\n"
                             "<TR><TD bgcolor=#BBF4A6><font size=2 face=Tahoma> <B>Item #</TD>"
                             "<TD bgcolor=#BBF4A6><font size=2 face=Tahoma> <B>Total Charges</TD></TR>\r\n"
                             "<TR><TD align=left><font size=2 face=Tahoma>123&nbsp</TD>"
                             "<TD align=right><font size=2 face=Tahoma>1,250.00&nbsp</TD></TR>\r\n"
                             "<TR><TD bgcolor=#BBF4A6  align=left><font size=2 face=Tahoma><B>&nbsp</TD>"
                             "<TD bgcolor=#BBF4A6  align=right><font size=2 face=Tahoma><B>1,250.00&nbsp</TD></TR>\r\n"
                             "</TABLE>\r\n"
                             "<CENTER><font size=3 face=Tahoma>Items where Status equals &quot;Paid&quot;</CENTER>\r\n"
                             "</BODY>\r\n"
                             "</HTML>\r\n"));
    // The CSV rows hold the headings and the records with the same formatted amounts; the page's
    // totals row has no counterpart here.
    EXPECT_EQ(out.csvRows, (std::vector<QStringList>{{"Item #", "Total Charges"}, {"123", "1,250.00"}}));
    // With 0 neither a comparison word nor a blank is written, so the field name runs straight
    // into the quote.
    EXPECT_EQ(researchtitle(QStringLiteral("UserID"), QStringLiteral("x"), 0), QStringLiteral("Items where UserID\"x\""));
}

// The five records land in cells[1] to cells[5], between the headings in cells[0] and the totals
// in cells[6], which makes the seven rows asserted below.
TEST(ResearchPage, CellsAndTotalsFollowTheirFieldsRules)
{
    const QString twenty = QStringLiteral("abcdefghij@klmno.com");
    auto grid = results({
        {{"Total Charges", "1000"}, {"Qty", "1"}, {"UserID", "ann"}, {"Bids", ""}, {"Auction End", "Mar-05-2005 18:30:00"}},
        {{"Total Charges", "2.5"}, {"Qty", "2"}, {"UserID", "a_sixteen_chars_"}, {"Bids", "4"}},
        {{"Total Charges", "0"}, {"Qty", "5"}, {"UserID", ""}, {"Bids", "2"}},
        {{"Total Charges", ""}, {"Qty", ""}, {"UserID", ""}},
        {{"Total Charges", "10"}, {"Qty", ""}, {"UserID", ""}},
    });
    grid->setText(1, u"Email", twenty);
    ResearchInput in = input(*grid, {"Total Charges", "Qty", "Bids", "UserID", "Auction End", "Email"});
    in.truncateEmails = true;
    const ResearchOutput out = buildresearchreport(in);
    const std::vector<QStringList> cells = tableCells(out.page);
    ASSERT_EQ(cells.size(), 7u);
    // The address of 20 characters is cut to its first 15 plus three dots. An empty Bids cell
    // shows as "?", and the auction's end loses its time on this kind of page.
    EXPECT_EQ(cells[1], (QStringList{"1,000.00", "1", "?", "ann", "Mar-05-2005", "abcdefghij@klmn..."}));
    // A user id of 16 characters is already cut to 15 plus dots. The Auction End and Email this
    // record lacks give empty cells, not a placeholder.
    EXPECT_EQ(cells[2], (QStringList{"2.50", "2", "4", "a_sixteen_chars...", "", ""}));
    // A zero amount and, in the next record, an empty one print alike, with no digit before the
    // point.
    EXPECT_EQ(cells[3][0], QStringLiteral(".00"));
    EXPECT_EQ(cells[4][0], QStringLiteral(".00"));
    EXPECT_EQ(cells[5][0], QStringLiteral("10.00"));
    // Totals: money in exact cents, Qty only of rows with a buyer, Bids with "?" as 0.
    EXPECT_EQ(cells[6], (QStringList{"1,012.50", "3", "6", "", "", ""}));
    EXPECT_EQ(out.csvRows[1][2], QStringLiteral("?"));

    in.truncateEmails = false;
    // Grid and fields are unchanged, so the difference comes from the flag alone: the address
    // stays whole inside a mailto link, and the CSV rows carry that markup too.
    const ResearchOutput linked = buildresearchreport(in);
    EXPECT_TRUE(linked.page.contains("<a href=\"mailto:abcdefghij@klmno.com\">abcdefghij@klmno.com</a>"));
    EXPECT_EQ(linked.csvRows[1][5], QStringLiteral("<a href=\"mailto:") + twenty + QStringLiteral("\">") + twenty
                                        + QStringLiteral("</a>"));

    // The selected-records page keeps the time of an auction's end.
    const ResearchOutput selected = buildresearchreport(input(*grid, {"Auction End"}, ResearchKind::SelectedRecords));
    // Hours and minutes stay while the seconds go, so 18:30:00 becomes 18:30.
    EXPECT_EQ(tableCells(selected.page)[1][0], QStringLiteral("Mar-05-2005 18:30"));
}

TEST(ResearchPage, BuyersAddressComesFromTheShipToNotesElseTheAddressBook)
{
    auto grid = results({
        {{"UserID", "ann"}, {"Item Notes", "paid\r\nship to:\r\nJohn Doe\r\n1 Main St"}},
        {{"UserID", "bob"}, {"Item Notes", ""}},
        {{"UserID", "cat"}},
        {{"UserID", ""}},
    });
    ResearchInput in = input(*grid, {QStringLiteral("Buyer's Address")});
    // Gives an address to anyone but "cat", even to an empty user id. So ann's cell proves that
    // her notes win over the address book, and the last record's empty cell that this answer is
    // not used without a buyer.
    in.storedAddress = [](const QString& userid) {
        return userid == QLatin1String("cat") ? QString() : QStringLiteral("Bob B\r\n2 Elm St");
    };
    const ResearchOutput out = buildresearchreport(in);
    const std::vector<QStringList> cells = tableCells(out.page);
    EXPECT_EQ(cells[1][0], QStringLiteral("Shipping Address:\nJohn Doe\n1 Main St"));
    EXPECT_EQ(cells[2][0], QStringLiteral("Bob B\n2 Elm St"));
    EXPECT_EQ(cells[3][0], QString());
    EXPECT_EQ(cells[4][0], QString());
    // Checked on the raw page, since tableCells strips both: an empty address brings a "&nbsp" of
    // its own before the one that closes the cell. The CSV cell stays truly empty.
    EXPECT_TRUE(out.page.contains("<TD align=left><font size=2 face=Tahoma>&nbsp&nbsp</TD>"));
    EXPECT_EQ(out.csvRows[1][0], QStringLiteral("Shipping Address:\r\nJohn Doe\r\n1 Main St"));
    EXPECT_EQ(out.csvRows[4][0], QString());
}

TEST(ResearchPage, TheShipToBlockStartsRightAfterItsMarkerWhateverLettersComeBefore)
{
    // Letters whose capitals are longer than themselves ("ß" is "SS", "ﬁ" is "FI") stand before the
    // marker: the block still starts right after it.
    struct Case {
        const char* notes;
        const char* block;
    };
    // A position found in an upper-cased copy would lie too far right in the original: by 1 in the
    // first case, by 3 in the second, with one "ﬁ" and two "ß" before the marker. The second case
    // also has the marker in mixed case with the name on the same line; the third shows that no
    // marker gives an empty block.
    const Case cases[] = {
        {"Straße 5\r\nship to:\r\nJohn Doe\r\n1 Main St", "Shipping Address:\r\nJohn Doe\r\n1 Main St"},
        {"ﬁne, große Weiß-Box: Ship To: Jo Roe", "Shipping Address:\r\nJo Roe"},
        {"no marker ß here", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shiptoblock(QString::fromUtf8(c.notes)), QString::fromUtf8(c.block)) << c.notes;
}

TEST(ResearchPage, ItemNotesAreFilteredOnlyOnTheReportToolsPageWhenTheSellerAsks)
{
    auto grid = results({{{"Item Notes", "a \"b\"\r\nc"}}});
    ResearchInput in = input(*grid, {QStringLiteral("Item Notes")});
    EXPECT_EQ(buildresearchreport(in).csvRows[1][0], QStringLiteral("a \"b\"\r\nc"));
    // The filter drops the double quotes and turns the CRLF pair into a single "|", which leaves
    // the note on one line.
    in.filterNotes = true;
    EXPECT_EQ(buildresearchreport(in).csvRows[1][0], QStringLiteral("a b|c"));
    // filterNotes stays true, so the kind alone decides that the notes come out unchanged again.
    in.kind = ResearchKind::SelectedRecords;
    EXPECT_EQ(buildresearchreport(in).csvRows[1][0], QStringLiteral("a \"b\"\r\nc"));
}

class ResearchFiles : public ReportTest
{
};

// The same values leave by two routes with different escaping, HTML for the page and quoting for
// the CSV file. Both are parsed back, so the checks are on what a reader gets and not on how it
// was escaped.
TEST_F(ResearchFiles, HostileValuesReadBackFromThePageAndTheCsvFileAsTheyWere)
{
    const QString hostile = QStringLiteral("A & B <script>alert(1)</script> #1? 100% \"q\" 'a' ,x");
    auto grid = results({{{"Description", "<b>bold</b> & \"co\", ltd"},
                          {"UserID", "x<y>&z"},
                          {"Item Notes", "line one\r\nline, \"two\""},
                          {"Email", "a\"b@c.com?x=<1>"},
                          {"Total Charges", "1,234.56"}}});
    grid->setText(1, u"Status", hostile);
    ResearchInput in =
        input(*grid, {"Description", "UserID", "Status", "Item Notes", "Email", "Total Charges"});
    in.title = researchtitle(QStringLiteral("Status"), hostile, 4);
    const ResearchOutput out = buildresearchreport(in);
    std::vector<Failure> told;
    // Asserted, because the CSV checks below read what this call leaves on disk.
    ASSERT_TRUE(writeresearchfiles(out, true, told));
    EXPECT_TRUE(told.empty());

    const std::vector<QStringList> page = tableCells(out.page);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[1][0], QStringLiteral("<b>bold</b> & \"co\", ltd"));
    EXPECT_EQ(page[1][1], QStringLiteral("x<y>&z"));
    EXPECT_EQ(page[1][2], hostile);
    EXPECT_EQ(page[1][4], QStringLiteral("a\"b@c.com?x=<1>"));
    // The amount came in with its own thousands comma and must be read as 1234.56, not cut off at
    // the comma.
    EXPECT_EQ(page[1][5], QStringLiteral("1,234.56"));
    // Looks at the raw bytes, where a tag copied unescaped from the Status value or the title
    // would show.
    EXPECT_FALSE(out.page.contains("<script>"));
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(out.page));
    EXPECT_EQ(doc.metaInformation(QTextDocument::DocumentTitle), QStringLiteral("Items where Status contains \"") + hostile
                                                                     + QStringLiteral("\""));

    const std::vector<QStringList> csv = reports_test::csvFileRows(researchcsvpath());
    // Headings plus one record: the line break inside the quoted Item Notes must not start a third
    // row.
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[0], (QStringList{"Description", "UserID", "Status", "Item Notes", "Email", "Total Charges"}));
    EXPECT_EQ(csv[1][0], QStringLiteral("<b>bold</b> & \"co\", ltd"));
    EXPECT_EQ(csv[1][1], QStringLiteral("x<y>&z"));
    EXPECT_EQ(csv[1][2], hostile);
    EXPECT_EQ(csv[1][3], QStringLiteral("line one\r\nline, \"two\""));
    EXPECT_EQ(csv[1][5], QStringLiteral("1,234.56"));
}

TEST_F(ResearchFiles, APageThatCannotBeWrittenIsToldAndTheOlderOneIsNotOpenedAsNew)
{
    QFile old(researchpagepath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old page");
    old.close();
    // The temporary string lives until the whole statement ends, so the pointer stays valid while
    // results adds the record. Its 200,000 characters put the page well over the limit of 100,000
    // set below.
    auto grid = results({{{"Description", std::string(200000, 'x').c_str()}}});
    const ResearchOutput out = buildresearchreport(input(*grid, {QStringLiteral("Description")}));
    test::ScriptedDialogHost host;   // nothing shown: the report's window shows what comes back
    std::vector<Failure> told;
    {
        // The inner block keeps the limit object alive just for the write, not for the checks
        // after it.
        test::FileSizeLimit limit(100000);
        EXPECT_FALSE(writeresearchfiles(out, true, told));
    }
    // One refusal of the disk, one box: the CSV file is not tried after its page.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, QStringLiteral("Error Writing Report"));
    EXPECT_EQ(told[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(told[0].text.contains(QLatin1String("Research_Report.htm"))) << told[0].text.toStdString();
    // The old bytes are intact, so a failed write must neither empty the existing page nor leave
    // part of the new one in it.
    EXPECT_EQ(storekit::fileBytes(researchpagepath()), QByteArray("old page"));
}

// A page and CSV file an earlier report left that the program cannot read (their owner's read taken
// away) are the report's own output: the next report replaces both, silently, with files it can read
// back, instead of refusing this report and every later one.
TEST_F(ResearchFiles, AnOlderPageAndCsvFileThatCannotBeReadAreReplacedByTheNewReport)
{
    storekit::writeBytes(researchpagepath(), "old page");
    storekit::writeBytes(researchcsvpath(), "old,csv\r\n");
    auto grid = results({{{"Description", "Blue lamp"}}});
    const ResearchOutput out = buildresearchreport(input(*grid, {QStringLiteral("Description")}));
    test::ScriptedDialogHost host;   // nothing shown: the report's window shows what comes back
    // Made after writeBytes has put both files in place and before the report is written, so the
    // write meets them unreadable.
    test::UnreadableFile oldPage(researchpagepath());
    test::UnreadableFile oldCsv(researchcsvpath());
    std::vector<Failure> told;
    EXPECT_TRUE(writeresearchfiles(out, true, told));
    // front() on an empty list would be undefined, but the streamed message is evaluated just when
    // the check fails, and then the list has an entry.
    EXPECT_TRUE(told.empty()) << told.front().text.toStdString();
    // Read while the program still cannot pass over a file's permissions.
    EXPECT_EQ(readWholeFile(researchpagepath()), QByteArray("\xEF\xBB\xBF") + out.page);
    EXPECT_EQ(parseCommaText(readWholeFile(researchcsvpath())), out.csvRows);
}

} // namespace bm::researchreport_test
