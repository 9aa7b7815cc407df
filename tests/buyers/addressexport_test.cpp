/*
 * Checks how a buyer's address block is cut into fields and written as a CSV address book, first
 * one address and one line at a time, then through the export of selected grid rows and of a
 * queue. The fixtures store addresses in fresh buyer folders, the exports look them up by UserID,
 * and most results are read back by an outside CSV reader, so quoting is judged independently of
 * the code that wrote it. The queue fixtures build on the selection fixture and share its three
 * buyers, of whom "cher" has no first name and gets no line. The last test kills real exports in
 * forked children and needs a process with one thread.
 */
#include "buyerskit.h"

#include "buyers/addressexport.h"
#include "buyers/buyerfiles.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "platform/tablefile.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <unistd.h>

#include <gtest/gtest.h>

namespace bm {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

// The file as a real CSV reader reads it: Python's csv module, every row a list of fields.
QList<QStringList> readByPython(const QString& path)
{
    QProcess python;
    // The strict reader raises an error on malformed quoting, which ends the script with a
    // non-zero exit code. Opening with newline='' keeps a "\r\n" inside a quoted field as it was
    // written, so the tests can compare it exactly.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                  path});
    // False as well when python3 could not be started. These are EXPECTs because the fatal ASSERT
    // macros cannot be used in a function that returns a value.
    EXPECT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QList<QStringList> rows;
    // Output that is not JSON parses to a null document with an empty array, so a failed reader
    // gives no rows and the callers' row counts fail too.
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}

void storeAddress(const char* userid, const QString& address)
{
    addressmagic(QString::fromUtf8(userid), address, true);
}

// Joins without a break at the end: {"a", "b"} gives "a\r\nb". An empty last part therefore leaves
// a trailing "\r\n", which the case with an empty fourth line relies on.
QString lines(std::initializer_list<const char*> parts)
{
    QStringList all;
    for (const char* p : parts)
        all << QString::fromUtf8(p);
    return all.join(QStringLiteral("\r\n"));
}

// ---- the cut ---------------------------------------------------------------------------------

struct CutCase {
    const char* name;
    QString address;
    // The stricter of two separate verdicts: "Austin, Texas 62704" is not parsable yet is still
    // written.
    bool parsable;
    // False in the cases whose cut leaves the first name or the city empty; an empty street2 or
    // ZIP extension does not prevent writing.
    bool written;
    QStringList parts;   // first, last, street2 (shorter), street1 (longer), city, state, ZIP, extension
};

TEST(AddressCut, EachAddressIsCutIntoTheFieldsTheCsvCarries)
{
    // The expected parts also pin what a poor address is cut into. Without a comma, "Paris 62704"
    // leaves the city empty and puts "Paris" in the state; a lone "Cher" becomes the last name. Of
    // "Smith" and "Jr" the five letters win over the two, so the suffix is dropped.
    const CutCase cases[] = {
        {"two street lines, ZIP extension", lines({"John Smith", "12 Oak St", "Apt 5", "Springfield, IL 62704-1234"}), true,
         true, {"John", "Smith", "Apt 5", "12 Oak St", "Springfield", "IL", "62704", "1234"}},
        {"an empty fourth line counts as three", lines({"Ann Lee", "1 Main St", "Dover, DE 19901", ""}), true, true,
         {"Ann", "Lee", "", "1 Main St", "Dover", "DE", "19901", ""}},
        {"the longer of middle and last name", lines({"John Smith Jr", "5 Elm Rd", "Austin, TX 73301"}), true, true,
         {"John", "Smith", "", "5 Elm Rd", "Austin", "TX", "73301", ""}},
        {"a middle name is shorter than the last", lines({"Mary Ann Smith", "5 Elm Rd", "Austin, TX 73301"}), true, true,
         {"Mary", "Smith", "", "5 Elm Rd", "Austin", "TX", "73301", ""}},
        {"no comma in the city line", lines({"Paul Roy", "3 Rue Bac", "Paris 62704"}), false, false,
         {"Paul", "Roy", "", "3 Rue Bac", "", "Paris", "62704", ""}},
        {"a state of five letters is exported all the same", lines({"Zoe Kim", "5 Elm Rd", "Austin, Texas 62704"}), false,
         true, {"Zoe", "Kim", "", "5 Elm Rd", "Austin", "Texas", "62704", ""}},
        {"no blank in the name line", lines({"Cher", "9 Bay St", "Malibu, CA 62704"}), false, false,
         {"", "Cher", "", "9 Bay St", "Malibu", "CA", "62704", ""}},
        {"no-break spaces are blanks", QStringLiteral("Eve\u00a0Moss\r\n2 Pine Ct\r\nReno, NV\u00a089501"), true, true,
         {"Eve", "Moss", "", "2 Pine Ct", "Reno", "NV", "89501", ""}},
        {"a one-line address", QStringLiteral("Eve Moss"), false, false, {"Eve", "Moss", "", "", "", "", "", ""}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isaddressparsable(c.address), c.parsable);
        const std::optional<AddressParts> p = cutaddress(c.address, false);
        // A cut is expected even for addresses that will not be written, such as the one-line
        // address; whether the parts suffice is asked separately below. The ASSERT must come
        // before the optional is dereferenced.
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(addresswritable(*p), c.written);
        EXPECT_EQ((QStringList{p->firstname, p->lastname, p->street2, p->street1, p->city, p->state, p->zip, p->zipextension}),
                  c.parts);
    }
}

TEST(AddressBookLine, EveryFieldIsQuotedWithInnerQuotesDoubledAndNoValueGetsAPrefix)
{
    // Each value is paired with its whole field, outer quotes included: a=b "c" has its two inner
    // quotes doubled and ends in three quotes, the last of which closes the field.
    const struct {
        QString value;
        QString written;
    } cases[] = {
        {QStringLiteral("=SUM(A1:A9)"), QStringLiteral("\"=SUM(A1:A9)\"")},
        {QStringLiteral("+1 555"), QStringLiteral("\"+1 555\"")},
        {QStringLiteral("-2+3"), QStringLiteral("\"-2+3\"")},
        {QStringLiteral("@cmd"), QStringLiteral("\"@cmd\"")},
        {QStringLiteral("'quoted'"), QStringLiteral("\"'quoted'\"")},
        {QStringLiteral("a=b \"c\""), QStringLiteral("\"a=b \"\"c\"\"\"")},
        {QString(), QStringLiteral("\"\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        AddressParts parts;
        // The first name is the first field of the line, so the value can be checked at its start.
        // The comma added to the expected text proves that the field ends there.
        parts.firstname = c.value;
        EXPECT_TRUE(addressbookline(parts, {}).startsWith(c.written + QLatin1Char(',')));
    }
    // The last field joins two values with a dash, as in "1001-USPS Priority", so with nothing to
    // join the dash alone remains.
    EXPECT_TRUE(addressbookline({}, {}).endsWith(QStringLiteral(",\"-\"\r\n")));
}

// ---- the exports -----------------------------------------------------------------------------

class AddressExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buyerskit::freshBuyerFolders();
        storeAddress("ann_lee", lines({"Ann Lee", "1 Main St", "Dover, DE 19901"}));
        storeAddress("bob", lines({"Bob Stone", "2 Elm Rd", "Unit 4", "Salem, OR 97301-0042"}));
        storeAddress("cher", lines({"Cher", "9 Bay St", "Malibu, CA 62704"}));
    }
    // Adds a row to the main grid and returns its row number, which the tests pass to setText and
    // setSelectedRows.
    int record(const char* userid, const char* invoice, const char* description, const char* email = "x@example.com")
    {
        return storekit::addRecord(fromgrid(), {{"UserID", userid},
                                                {"Invoice #", invoice},
                                                {"Description", description},
                                                {"Email", email},
                                                {"Ship Via", "USPS Priority"}});
    }
    QString csvPath() const { return addressbookpath(); }
};

TEST_F(AddressExport, SelectedBuyersAreWrittenOnceEachAndHostileValuesComeBackWhole)
{
    const QString hostile = QStringLiteral("Tom & \"Jerry's\" <b>#1? 100%, \"quoted\" Zoë 東京 ");
    // Five rows give two lines: the blanks around the second "ann_lee" do not make her another
    // buyer, "cher" has no first name, and the last row has no UserID.
    std::vector<int> rows{record("ann_lee", "1001", "Brass Lamp"), record(" ann_lee ", "1001", "Second row of Ann"),
                          record("cher", "1002", "No first name"), record("bob", "1003", "x"),
                          record("", "1004", "no buyer")};
    fromgrid().setText(rows[3], u"Description", hostile);
    fromgrid().setText(rows[3], u"Email", QStringLiteral("=HYPERLINK(\"http://x\")"));
    fromgrid().setText(rows[3], u"Ship Via", QStringLiteral("-UPS, \"Ground\"\r\n+2 day"));
    fromgrid().setSelectedRows(rows);

    // Rows passed over for a missing name or UserID are not reported as failures.
    EXPECT_TRUE(exportaddressbook().empty());

    const QList<QStringList> read = readByPython(csvPath());
    ASSERT_EQ(read.size(), 2);
    // Ann's description is that of her first selected row, so the later row for the same buyer
    // adds nothing. The fields follow the file's order, with the shorter street line before the
    // longer one.
    EXPECT_EQ(read[0], (QStringList{"Ann", "Lee", "", "", "1 Main St", "Dover", "DE", "19901", "", "Brass Lamp",
                                    "x@example.com", "1001-USPS Priority"}));
    // Quotes doubled, commas and line breaks kept inside their field, every value as the buyer's
    // record holds it.
    EXPECT_EQ(read[1], (QStringList{"Bob", "Stone", "", "Unit 4", "2 Elm Rd", "Salem", "OR", "97301", "0042",
                                    hostile.trimmed(), "=HYPERLINK(\"http://x\")", "1003--UPS, \"Ground\"\r\n+2 day"}));
    EXPECT_TRUE(QString::fromUtf8(storekit::fileBytes(csvPath())).endsWith(QStringLiteral("\"\r\n")));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Addresses saved to ") + QDir::toNativeSeparators(csvPath()));

    // The next run replaces the file.
    fromgrid().setSelectedRows({rows[3]});
    // One row is selected now, so a file that was appended to would show three lines.
    exportaddressbook();
    const QList<QStringList> again = readByPython(csvPath());
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0][0], QStringLiteral("Bob"));
}

TEST_F(AddressExport, AnAddressBookThatCannotBeReadIsToldOnceForAllItsBuyers)
{
    // "bobby" is stored in the same address file as "bob", while "ann_lee" is in another. One
    // unreadable file thus hits two of the three selected buyers.
    storeAddress("bobby", lines({"Bobby Lane", "3 Elm Rd", "Salem, OR 97301"}));
    fromgrid().setSelectedRows({record("bob", "1001", "Lamp"), record("bobby", "1002", "Vase"), record("ann_lee", "1003", "Cup")});
    const test::UnreadableFile unreadable(buyerfilepath(BuyerFile::Address, QStringLiteral("bob")));
    ScriptedDialogHost host; // the export opens no box of its own
    // Two buyers fail on the same file, yet one failure comes back, and it is returned to the
    // caller rather than shown.
    const std::vector<Failure> told = exportaddressbook();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, QStringLiteral("Error SearchAddress"));
    const QList<QStringList> read = readByPython(csvPath());
    ASSERT_EQ(read.size(), 1) << "the buyers whose address could be read are written";
    EXPECT_EQ(read[0][0], QStringLiteral("Ann"));
}

TEST_F(AddressExport, NothingIsWrittenWithoutASelectionOrWhileTheArchiveIsShown)
{
    record("ann_lee", "1001", "Lamp");
    // Known bytes that either export below would replace, so the single comparison at the end
    // covers both.
    storekit::writeBytes(csvPath(), "kept\r\n");
    exportaddressbook();
    // Row 0 holds the headings, so row 1 is the record just added. With a valid selection, the
    // archive view alone must stop the second export.
    fromgrid().setSelectedRows({1});
    windowstate().workarea.show(WorkAreaGrid::Archive);
    exportaddressbook();
    EXPECT_EQ(storekit::fileBytes(csvPath()), QByteArray("kept\r\n"));
}

class QueueExport : public AddressExport
{
protected:
    void SetUp() override
    {
        AddressExport::SetUp();
        queue.setCols(5);
        queue.setRows(1);
        const QStringList keys{"UserID", "Invoice #", "Ship Via", "Email", "Description"};
        for (int c = 0; c < 5; ++c)
            queue.setTextMatrix(0, c, keys[c]);
        // The column keys are taken from the heading row, so this has to follow the loop that
        // fills it.
        queue.setColKeysFromRow0();
    }
    void queueBuyer(const char* userid, const char* invoice)
    {
        queue.AddItem({QString::fromUtf8(userid), QString::fromUtf8(invoice), QStringLiteral("UPS"),
                       QStringLiteral("b@example.com"), QStringLiteral("Lamp")});
    }
    Grid queue;
    std::vector<Failure> told;
};

TEST_F(QueueExport, EveryQueuedBuyerIsWrittenThenTheQueueIsEmptiedAndSaved)
{
    queueBuyer("bob", "1001");
    queueBuyer("cher", "1002");
    queueBuyer("bob", "1003");
    ASSERT_TRUE(exportqueueaddresses(queue, told));
    const QList<QStringList> read = readByPython(csvPath());
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].last(), QStringLiteral("1001-UPS"));
    EXPECT_EQ(read[1].last(), QStringLiteral("1003-UPS"));
    // Only the heading row is left. "cher" has gone from the queue too, although she got no line;
    // "bob", queued with two invoices, got one for each.
    EXPECT_EQ(queue.Rows(), 1);
    const TableData saved = readTableFile(csvaddressqueuepath());
    // The emptied queue is saved with its heading row, from which a later load takes its column
    // keys.
    EXPECT_EQ(saved.rows, 1);
    EXPECT_EQ(saved.cols, 5);
}

TEST_F(QueueExport, AFileThatCannotBeWrittenLeavesTheQueueAsItWas)
{
    queueBuyer("bob", "1001");
    // Saved beforehand so that the copy on disk, as well as the grid, can be shown to keep its two
    // rows: the headings and "bob".
    saveTableFile(csvaddressqueuepath(), queue);
    // A folder where the file should be: nothing can replace it.
    QDir().mkpath(csvPath() + QStringLiteral("/inside"));
    EXPECT_FALSE(exportqueueaddresses(queue, told));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, QStringLiteral("Error Writing addressbook.csv"));
    EXPECT_EQ(queue.Rows(), 2);
    EXPECT_EQ(readTableFile(csvaddressqueuepath()).rows, 2);
}

TEST_F(QueueExport, QueuedBuyersNoneOfWhomHasAnAddressStayQueuedAndTheOldFileStays)
{
    // No address was stored for this UserID, so the export has no line to write and must not
    // replace the earlier file with an empty one.
    queueBuyer("nobody_known", "1001");
    saveTableFile(csvaddressqueuepath(), queue);
    QFile old(csvPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("\"earlier\"\r\n");
    old.close();
    EXPECT_FALSE(exportqueueaddresses(queue, told));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, QStringLiteral("Nothing Written"));
    EXPECT_EQ(queue.Rows(), 2);
    EXPECT_EQ(readTableFile(csvaddressqueuepath()).rows, 2);
    EXPECT_EQ(storekit::fileBytes(csvPath()), QByteArray("\"earlier\"\r\n"));
}

// The queue export killed at any moment, then run again as the seller would: every queued buyer
// ends in the file exactly once, and the queue is never emptied before its file was written.
// Forks the real export again and again: run alone (ctest's queue_kills), where no earlier test has
// started a thread whose locks a fork would copy held.
class QueueKills : public QueueExport
{
};

TEST_F(QueueKills, AKillAtAnyMomentLosesNoQueuedBuyerAndWritesNoneTwice)
{
    // Linux lists each thread of the process as a folder here.
    const int threads = static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    ASSERT_LE(threads, 1) << "run alone (ctest's queue_kills): earlier tests left " << threads << " threads";
    queueBuyer("bob", "1001");
    queueBuyer("ann_lee", "1002");
    queueBuyer("bob", "1003");
    saveTableFile(csvaddressqueuepath(), queue);
    ASSERT_TRUE(exportqueueaddresses(queue, told));
    // The bytes of an undisturbed export, against which every later file is compared. No queued
    // value holds a line break, so three breaks mean three lines.
    const QByteArray whole = storekit::fileBytes(csvPath());
    ASSERT_EQ(whole.count("\r\n"), 3);
    const auto loadQueue = [&](Grid& into) {
        into.LoadGrid(csvaddressqueuepath());
        into.setColKeysFromRow0();
    };
    int killedBeforeTheEnd = 0;
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        // With the old file gone, one found after the kill can only come from this run.
        QFile::remove(csvPath());
        // The children and the retry work on grids of their own, so this one still holds the last
        // run's three buyers and would grow without the cut to its headings.
        queue.setRows(1);
        queueBuyer("bob", "1001");
        queueBuyer("ann_lee", "1002");
        queueBuyer("bob", "1003");
        saveTableFile(csvaddressqueuepath(), queue);
        const bool reaped = storekit::runKilledChild(
            [&](int steps) {
                // The child loads the queue from disk, as a newly started program would, instead
                // of using the grid it inherited.
                Grid mine;
                loadQueue(mine);
                const char byte = 1;
                // Sent after loading and just before the export, so that the delay before the kill
                // is spent on the export and not on the preparation. The delays spread out with
                // the run: 0, 97, 194 and so on to 2425, then 22 for run 26.
                if (write(steps, &byte, 1) != 1)
                    _exit(4);
                exportqueueaddresses(mine, told);
            },
            1, (run * 97) % 2500);
        ASSERT_TRUE(reaped);
        Grid after;
        loadQueue(after);
        // What the disk holds decides the case: headings alone mean that the child had already
        // saved the emptied queue.
        if (after.Rows() == 1) {
            // The queue went: its file was written whole before.
            EXPECT_EQ(storekit::fileBytes(csvPath()), whole);
            continue;
        }
        ++killedBeforeTheEnd;
        // Three buyers and the headings: the queue is saved whole or empty, never with some buyers
        // taken out.
        ASSERT_EQ(after.Rows(), 4);
        // A file of this run is whole or not there.
        if (QFile::exists(csvPath())) {
            EXPECT_EQ(storekit::fileBytes(csvPath()), whole);
        }
        // The retry starts from the full queue and replaces any file the killed run had finished,
        // so the bytes match the reference and no buyer appears twice.
        ASSERT_TRUE(exportqueueaddresses(after, told));
        EXPECT_EQ(storekit::fileBytes(csvPath()), whole);
        EXPECT_EQ(after.Rows(), 1);
    }
    // The runs met the export at different moments, some before its end.
    EXPECT_GT(killedBeforeTheEnd, 0);
}

} // namespace
} // namespace bm
