/*
 * Exercises the listing file from naming to reading back: a grid of 82 rows and 3 columns is saved
 * under a name made from its title and type code, loaded into another grid, and compared cell by
 * cell or byte by byte. Older and short files are built from label rows and must come out of the
 * load in the current shape. Damaged, oversized or unreadable files must raise TableFileError and
 * leave the grid as it was. The load also sets the globals that link the listing to the inventory,
 * so some tests plant a stale value first and check that it goes.
 */
#include "listingkit.h"

#include "core/globals.h"
#include "listing/listingglobals.h"
#include "listing/postfile.h"
#include "support/unreadablefile.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bm::postfile_test {

using listing_test::fillListing;
using listing_test::ListingTest;
using listing_test::readBytes;
using listing_test::writeBytes;
using listing_test::writeTable;

namespace {

// The rows of an earlier version's listing file: `count` rows, the labels it had, a few values.
std::vector<QStringList> olderRows(int count)
{
    // Rows from 82 on would keep an empty label, since the label source, a freshly initialised
    // grid, is read only up to row 81.
    std::vector<QStringList> rows(static_cast<size_t>(count), QStringList{QString(), QString(), QString()});
    Grid current;
    initpostgrid(current);
    for (int row = 0; row < count && row < 82; ++row)
        rows[static_cast<size_t>(row)][0] = current.TextMatrix(row, 0);
    // The last row written here is 54, so the vector needs at least 55 rows. Of the counts in use,
    // 82 and 75 get these old labels, while 40 and 1 end before them.
    if (count > 54) {
        rows[51][0] = QStringLiteral("Buyer Pays Fixed Shipping");
        rows[52][0] = QStringLiteral("Buyer Pays Shipping");
        rows[53][0] = QStringLiteral("Seller Pays Shipping");
        rows[54][0] = QStringLiteral("See Description for Shipping");
    }
    if (count > 65)
        rows[65][0] = QStringLiteral("Other");
    // Written without a check on the count, so callers must ask for at least one row.
    rows[0][1] = QStringLiteral("Old Lamp");
    if (count > 9)
        rows[9][0] = QStringLiteral("Gift Icon");
    return rows;
}

} // namespace

TEST_F(ListingTest, AListingSavedAndLoadedComesBackWithItsCellsAndCheckStates)
{
    // The cells cover what a tab-separated, line-based format could break: tabs, a CR LF pair,
    // markup, a path with a space and an attribute string with & and %.
    Grid saved;
    fillListing(saved, {{0, 1, "Blue Vase"},
                        {1, 1, "<b>A blue vase</b>\r\nwith two lines\tand a tab"},
                        {2, 1, "7 Days"},
                        {2, 2, "7"},
                        {13, 1, "vase1.jpg"},
                        {13, 2, "/home/seller/Pictures/vase 1.jpg"},
                        {18, 1, "vase1.jpg"},
                        {18, 2, "/home/seller/Pictures/vase 1.jpg"},
                        {19, 2, "&attr3801_10=38011&attr_t3801_30=EOS%26Co"},
                        {23, 1, "Store Item"},
                        {23, 2, "7"},
                        {69, 2, "gallery-set-aside.jpg"}});
    // One box ticked and one cleared, with the other cells left as they are, so the comparison
    // below tells an unticked box from a cell that has no box.
    saved.setCellChecked(26, 1, CellCheck::Checked);
    saved.setCellChecked(27, 1, CellCheck::Unchecked);
    // The name joins the title in row 0 and the type code in row 23, column 2: "Blue Vase" and "7"
    // give Blue_Vase__7.dat.
    const QString path = postfilepath(saved);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Blue_Vase__7.dat"));
    savepostfile(saved, path);
    // Taken before the load, so that a load which writes the file back shows up as a difference.
    const QByteArray bytes = readBytes(path);

    Grid loaded;
    initpostgrid(loaded);
    loadpostfile(loaded, path);
    for (int row = 0; row < 82; ++row) {
        for (int col = 0; col < 3; ++col) {
            EXPECT_EQ(loaded.TextMatrix(row, col), saved.TextMatrix(row, col)) << row << "," << col;
            EXPECT_EQ(loaded.CellChecked(row, col), saved.CellChecked(row, col)) << row << "," << col;
        }
    }
    EXPECT_EQ(readBytes(path), bytes) << "a current file is loaded without being written";
    savepostfile(loaded, path);
    EXPECT_EQ(readBytes(path), bytes) << "write, read, write again: the same bytes";
}

// The poster filled with one listing after another keeps nothing of the one before: every cell's
// text and check box is the new listing's (escapes too), also from a table of another shape, while
// the poster's own look (a hidden row, a row's height) stays.
TEST_F(ListingTest, AListingFilledOverAnotherKeepsNothingOfItsCellsOrCheckBoxes)
{
    Grid before;
    fillListing(before, {{0, 1, "Blue Vase"}, {1, 1, "two\nlines\tand a tab"}, {13, 1, "vase1.jpg"}, {13, 2, "/pics/vase 1.jpg"}});
    before.setCellChecked(26, 1, CellCheck::Checked);
    before.setCellChecked(27, 1, CellCheck::Unchecked);
    before.setCellChecked(56, 1, CellCheck::Checked);
    Grid after;
    fillListing(after, {{0, 1, "Red Jug"}, {1, 1, "back\\slash\r\nreturn"}, {2, 1, "7 Days"}, {2, 2, "7"}});
    // Rows 27 and 56 change state against the first listing: cleared becomes ticked, and ticked
    // becomes no box. A fill that only added ticks would leave row 56 ticked.
    after.setCellChecked(27, 1, CellCheck::Checked);
    after.setCellChecked(56, 1, CellCheck::None);
    // Same first three columns and column 1 boxes as `after`, plus a fourth column. Both tables
    // can therefore be checked against `after`, and the poster must still have 3 columns.
    Grid wider;
    wider.setRows(82);
    wider.setCols(4);
    for (int row = 0; row < 82; ++row) {
        for (int col = 0; col < 3; ++col)
            wider.setTextMatrix(row, col, after.TextMatrix(row, col));
        wider.setTextMatrix(row, 3, QStringLiteral("extra"));
        wider.setCellChecked(row, 1, after.CellChecked(row, 1));
    }
    for (const Grid* table : {&after, &wider}) {
        SCOPED_TRACE(table == &after ? "the poster's shape" : "a wider table");
        // The poster goes through both listings in turn, with initpostgrid before each fill. Only
        // the second listing may show at the end.
        Grid poster;
        initpostgrid(poster);
        fillPostGrid(poster, before);
        initpostgrid(poster);
        fillPostGrid(poster, *table);
        ASSERT_EQ(poster.Cols(), 3);
        for (int row = 0; row < 82; ++row) {
            for (int col = 0; col < 3; ++col) {
                EXPECT_EQ(poster.TextMatrix(row, col), after.TextMatrix(row, col)) << row << "," << col;
                EXPECT_EQ(poster.CellChecked(row, col), after.CellChecked(row, col)) << row << "," << col;
            }
        }
        // Checked after the fill, because the hidden row and the height belong to the poster and
        // are not part of the table copied into it.
        EXPECT_TRUE(posterrowhidden(poster, 51));
        EXPECT_EQ(poster.RowHeight(postrow::Description), Twips(1000));
    }
}

TEST_F(ListingTest, AnOlderFileIsBroughtUpToDateAndOnlyItsRow65IsWrittenBackAtOnce)
{
    const QString path = appFile(QStringLiteral("Post/Data/Old_Lamp__0.dat"));
    // Boxes are set on the rows whose meaning has changed since, to show that a tick given under
    // an old label does not carry over to the new one.
    writeTable(path, olderRows(82), {{{51, 1}, CellCheck::Checked}, {{52, 1}, CellCheck::Checked},
                                     {{53, 1}, CellCheck::Unchecked}, {{54, 1}, CellCheck::Checked},
                                     {{65, 1}, CellCheck::Checked}});
    g().postvendorid = QStringLiteral("left over");
    Grid grid;
    initpostgrid(grid);
    loadpostfile(grid, path);

    // Row 65 was "Other" and ticked. It takes the current label and an empty box, so an old tick
    // never turns into a demand for immediate payment.
    EXPECT_EQ(grid.TextMatrix(65, 0), QStringLiteral("Immediate Payment Req"));
    EXPECT_EQ(grid.CellChecked(65, 1), CellCheck::Unchecked);
    EXPECT_EQ(grid.TextMatrix(52, 0), QStringLiteral("Return Policy"));
    EXPECT_EQ(grid.CellChecked(52, 1), CellCheck::None);
    // These old shipping rows have no successor: label and box both go, and the rows are hidden.
    // Row 52 between them is reused for the return policy and keeps only its text cell.
    for (const int row : {51, 53, 54}) {
        EXPECT_EQ(grid.TextMatrix(row, 0), QString()) << row;
        EXPECT_EQ(grid.CellChecked(row, 1), CellCheck::None) << row;
    }
    for (const int row : {50, 51, 53, 54})
        EXPECT_TRUE(posterrowhidden(grid, row)) << row;
    EXPECT_EQ(grid.RowHeight(52), Twips(400));
    EXPECT_EQ(grid.RowHeight(34), Twips(400));
    EXPECT_EQ(grid.TextMatrix(9, 0), QStringLiteral("Gift Icon")) << "a spacer keeps the file's label";
    EXPECT_EQ(g().postvendorid, QString()) << "set from the file, also when empty";

    // The file: row 65 corrected, the other old labels still there until the next save.
    Grid onDisk;
    // LoadGrid shows the table as stored, without the updating that loadpostfile does, so the old
    // labels in rows 51 and 52 are still visible here.
    onDisk.LoadGrid(path);
    EXPECT_EQ(onDisk.TextMatrix(65, 0), QStringLiteral("Immediate Payment Req"));
    EXPECT_EQ(onDisk.CellChecked(65, 1), CellCheck::Unchecked);
    EXPECT_EQ(onDisk.TextMatrix(52, 0), QStringLiteral("Buyer Pays Shipping"));
    EXPECT_EQ(onDisk.TextMatrix(51, 0), QStringLiteral("Buyer Pays Fixed Shipping"));
    const QByteArray corrected = readBytes(path);
    // The old labels of rows 51 to 54 are still in the file at this point, yet they cause no
    // write. Only an outdated row 65 does.
    loadpostfile(grid, path);
    EXPECT_EQ(readBytes(path), corrected) << "a corrected file is not written again";
}

TEST_F(ListingTest, ShortFilesAreExtendedToTheWholeRecord)
{
    // The lengths end at different places: 75 is past the relabelled rows 51 to 54 and 65, 40
    // stops before them, and 1 holds nothing but the title row.
    for (const int count : {75, 40, 1}) {
        SCOPED_TRACE(count);
        const QString path = appFile(QStringLiteral("Post/Data/Short__0.dat"));
        std::vector<QStringList> rows = olderRows(count);
        writeTable(path, rows);
        Grid grid;
        initpostgrid(grid);
        // Row 80 lies beyond the end of each of the three files, so this value can only disappear
        // if the load clears the rows it adds.
        grid.setTextMatrix(80, 1, QStringLiteral("7"));
        loadpostfile(grid, path);
        EXPECT_EQ(grid.Rows(), 82);
        EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("Old Lamp"));
        for (int row = count; row < 82; ++row) {
            if (row != 48 && row != 55 && row != 68) {   // the header texts are the record's own
                EXPECT_EQ(grid.TextMatrix(row, 1), QString()) << row;
            }
        }
        // The label comes from the record's own layout, as even the longest of these files stops
        // at row 74.
        EXPECT_EQ(grid.TextMatrix(81, 0), QStringLiteral("Unit Cost"));
    }
}

TEST_F(ListingTest, VendorAndCatalogueOfTheLoadedListingBecomeTheInventoryLink)
{
    Grid saved;
    fillListing(saved, {{0, 1, "Lamp"}, {75, 1, "ACME"}, {76, 1, "L-100"}});
    const QString path = appFile(QStringLiteral("Post/Data/Lamp__0.dat"));
    savepostfile(saved, path);
    // Not passed through initpostgrid first: the load itself gives the grid what it needs.
    Grid grid;
    loadpostfile(grid, path);
    EXPECT_EQ(g().postvendorid, QStringLiteral("ACME"));
    EXPECT_EQ(g().poststockid, QStringLiteral("L-100"));
}

TEST_F(ListingTest, TitlesThatTheSafeNameRuleJoinsNameOneFileFoundWhateverItsLetterCase)
{
    // Slash, colon and space each become an underscore, and two more underscores join the type
    // code. Different titles can thus share one file, as A/B and A:B do.
    EXPECT_EQ(postfilename(QStringLiteral("A/B"), QStringLiteral("0")), QStringLiteral("A_B__0.dat"));
    EXPECT_EQ(postfilename(QStringLiteral("A:B"), QStringLiteral("0")), QStringLiteral("A_B__0.dat"));
    EXPECT_EQ(postfilename(QStringLiteral("  Blue Vase "), QStringLiteral("9")), QStringLiteral("Blue_Vase__9.dat"));
    // Control characters are replaced one for one, so CR LF leaves two underscores and a lone LF
    // leaves one.
    EXPECT_EQ(postfilename(QStringLiteral("Tab\there\r\nand\nthere"), QStringLiteral("7")),
              QStringLiteral("Tab_here__and_there__7.dat"));
    // A type code a listing file brought along names no other folder.
    EXPECT_EQ(postfilename(QStringLiteral("Lamp"), QStringLiteral("/../../evil")), QStringLiteral("Lamp___.._.._evil.dat"));
    // The slashes are replaced in the title and the code alike, so the dots stay mere characters
    // of a file name and the path remains in Post/Data.
    EXPECT_EQ(QFileInfo(postfilepath(QStringLiteral("../x"), QStringLiteral("../y"))).dir().path(),
              appFile(QStringLiteral("Post/Data")));
    // A listing saved by an earlier copy under another letter case is the same listing.
    writeBytes(appFile(QStringLiteral("Post/Data/blue_vase__7.dat")), "x");
    // A file already on disk wins over the computed spelling. With no such file, as for Red Vase
    // below, the computed name is returned.
    EXPECT_EQ(postfilepath(QStringLiteral("Blue Vase"), QStringLiteral("7")),
              appFile(QStringLiteral("Post/Data/blue_vase__7.dat")));
    EXPECT_EQ(postfilepath(QStringLiteral("Red Vase"), QStringLiteral("7")),
              appFile(QStringLiteral("Post/Data/Red_Vase__7.dat")));
}

TEST(PostFile, TitlesLoseTheirControlCharacters)
{
    // Unlike in the file name, a CR LF pair vanishes ("Vaseset"), while a tab, a lone CR or a lone
    // LF becomes a space. The pair has to be recognised before its single characters.
    EXPECT_EQ(cleanlistingtitle(QStringLiteral("Blue\tVase\r\nset\rof\ntwo")), QStringLiteral("Blue Vaseset of two"));
    EXPECT_EQ(cleanlistingtitle(QStringLiteral("Plain title")), QStringLiteral("Plain title"));
}

TEST_F(ListingTest, AFileThatIsNoListingIsRefusedAndTheGridKeepsThePreviousListing)
{
    const QString path = appFile(QStringLiteral("Post/Data/Broken__0.dat"));
    QByteArray huge = "BMTABLE\t1\t100000\t3\n";
    // "truncated" promises 82 rows and holds one; "no end marker" has its one row complete but
    // lacks the END line. Both show that a readable start is not enough.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"foreign", "GIF89a\x01\x00\x01\x00"},
        {"truncated", "BMTABLE\t1\t82\t3\nTitle\tLamp\t\n"},
        {"a header that lies", "BMTABLE\t1\t2000000000\t2000000000\nx\n"},
        {"more rows than any listing", huge + "END\n"},
        {"no end marker", "BMTABLE\t1\t1\t3\nTitle\tLamp\t\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, c.bytes);
        Grid grid;
        // Filled anew for each case, so the checks after the throw prove that the load leaves the
        // grid alone until the file has been accepted.
        fillListing(grid, {{0, 1, "Previous listing"}});
        grid.setCellChecked(26, 1, CellCheck::Checked);
        EXPECT_THROW(loadpostfile(grid, path), TableFileError);
        EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("Previous listing"));
        EXPECT_EQ(grid.CellChecked(26, 1), CellCheck::Checked);
        EXPECT_EQ(grid.Rows(), 82);
    }
    Grid grid;
    EXPECT_THROW(loadpostfile(grid, appFile(QStringLiteral("Post/Data/Missing__0.dat"))), TableFileError);
}

TEST_F(ListingTest, AListingThatCannotBeReadIsRefusedAndNeverSavedOver)
{
    Grid saved;
    fillListing(saved, {{0, 1, "Blue Vase"}, {23, 1, "Store Item"}, {23, 2, "7"}});
    const QString path = postfilepath(saved);
    savepostfile(saved, path);
    const QByteArray bytes = readBytes(path);
    {
        // Lives only inside this block, because the comparison after it has to read the file
        // again.
        const bm::test::UnreadableFile unreadable(path);
        Grid grid;
        fillListing(grid, {{0, 1, "Blue Vase"}});
        try {
            loadpostfile(grid, path);
            ADD_FAILURE() << "a listing that cannot be read was loaded";
        } catch (const TableFileError& e) {
            // Kept apart from Damaged: the contents may be perfectly good, and only access to them
            // failed. The message names the file without its folder.
            EXPECT_EQ(e.kind(), TableFileError::Kind::Unreadable);
            EXPECT_EQ(e.message(), QStringLiteral("The file Blue_Vase__7.dat could not be read: Permission denied."));
        }
        // Saving to the same path is refused too, so a listing that could not be looked at is not
        // replaced by whatever the grid holds.
        EXPECT_THROW(savepostfile(grid, path), TableFileError);
    }
    EXPECT_EQ(readBytes(path), bytes);
}

TEST_F(ListingTest, AFileThatIsNoListingIsRefusedAsDamagedAndAListingReadsWhole)
{
    Grid saved;
    fillListing(saved, {{0, 1, "Blue Vase"}, {81, 1, "the last row"}});
    const QByteArray listing = serializeTable(saved);
    // For example, header(82, 3, 0) gives the single line BMTABLE, 1, 82, 3. The filler adds
    // newlines, one per declared cell and four more in the cases below, so that the declared size
    // is the reason for the refusal and not a short body.
    const auto header = [](int rows, int cols, qsizetype filler) {
        return QByteArray("BMTABLE\t1\t") + QByteArray::number(rows) + '\t' + QByteArray::number(cols) + '\n'
               + QByteArray(filler, '\n');
    };
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 size;   // the file's size when it is made sparse past its bytes, else 0
        const char* says;
    } cases[] = {
        {"larger than any listing", header(82, 3, 0), kMaxListingFileBytes + 1, "larger than any listing"},
        {"more rows than any listing", header(kMaxListingRows + 1, 3, 3 * (kMaxListingRows + 1) + 4), 0,
         "more than any listing"},
        {"more cells than any listing", header(82, kMaxListingCols + 1, 82 * (kMaxListingCols + 1) + 4), 0,
         "more than any listing"},
        {"no signature", "a\tb\n", 0, "no table signature"},
        {"empty", "", 0, "no table signature"},
        {"cut short", listing.left(listing.size() - 10), 0, ""},
    };
    const QString path = appFile(QStringLiteral("Post/Data/Odd__0.dat"));
    // What the read refused the file for; nothing when it read it.
    const auto refusal = [&path]() -> std::optional<TableFileError> {
        // Only TableFileError counts as a refusal; another exception would leave the lambda and
        // fail the test. The error is returned as a copy, so it can be examined after the handler
        // has ended.
        try {
            (void)readlistingtable(path);
        } catch (const TableFileError& e) {
            return e;
        }
        return std::nullopt;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, c.bytes);
        // Grows the file to one byte over the limit without having to build that much data in
        // memory.
        if (c.size > 0)
            ASSERT_TRUE(QFile::resize(path, c.size));
        const std::optional<TableFileError> refused = refusal();
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->kind(), TableFileError::Kind::Damaged);
        EXPECT_TRUE(refused->message().contains(QString::fromUtf8(c.says))) << refused->message().toStdString();
    }
    // The same path with the whole table in it now reads, which ties the refusals above to the
    // contents. Row 81 shows that the read reached the end.
    writeBytes(path, listing);
    const TableData read = readlistingtable(path);
    EXPECT_EQ(read.rows, 82);
    Grid loaded;
    loadpostfile(loaded, path);
    EXPECT_EQ(loaded.TextMatrix(81, 1), QStringLiteral("the last row"));
}

// A listing file whose bytes go on past the size it showed when it was opened (a file that grows
// while it is read, or a pipe put in its place) is refused once it has given more than the largest
// listing, not after everything it gives has been taken into memory: the limit is there so that a
// file that is no listing costs at most that much.
TEST_F(ListingTest, AListingFileThatGoesOnPastItsSizeIsReadNoFurtherThanTheLargestListing)
{
    const QString path = appFile(QStringLiteral("Post/Data/Endless__0.dat"));
    const QByteArray name = QFile::encodeName(path);
    // mkfifo fails when the name already exists.
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0) << std::strerror(errno);
    // The writer learns of the reader's close from its write, not from a signal.
    struct sigaction ignore {};
    struct sigaction was {};
    // The default action of SIGPIPE would end the whole test process once the reader closes the
    // pipe. Ignored, it makes write fail with EPIPE, which ends the writer's loop. The previous
    // action is kept in `was` and put back after the join.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &was), 0);
    // Well past the limit, so a reader that took everything would clearly exceed the bound checked
    // at the end.
    const qint64 offered = 3 * kMaxListingFileBytes;
    std::atomic<bool> readerDone{false};
    // Not atomic: the writer alone changes it, and the test reads it only after join.
    qint64 taken = 0;
    std::thread writer([&] {
        // Opened once the reader has the file open; given up if it never opens it.
        int fd = -1;
        // A non-blocking open for writing fails on a pipe with no reader, so it is tried again
        // until the reader arrives. A blocking open could wait forever and hang the join if the
        // file were refused unopened.
        while (fd < 0 && !readerDone) {
            fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                std::this_thread::yield();
        }
        // Once open, the descriptor is set back to blocking, so that a full pipe makes write wait.
        // Otherwise write would fail with EAGAIN and the loop would stop early.
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, 0);
        const QByteArray header("BMTABLE\t1\t82\t3\n");
        const QByteArray filler(1 << 16, '\n');
        for (qint64 at = 0; at < offered;) {
            // The valid header goes first, so the refusal cannot come from the signature; after it
            // come blocks of 65536 newlines.
            const QByteArray& piece = at == 0 ? header : filler;
            const ssize_t n = ::write(fd, piece.constData(), static_cast<size_t>(piece.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            // A write may take only part of the piece, so the returned count is added. It covers
            // bytes the pipe has accepted, including those the reader has not fetched.
            at += n;
            taken = at;
        }
        ::close(fd);
    });
    std::optional<TableFileError> refused;
    try {
        (void)readlistingtable(path);
    } catch (const TableFileError& e) {
        refused = e;
    }
    // Set before the join, since it is what frees a writer still waiting for the pipe to be
    // opened.
    readerDone = true;
    writer.join();
    ::sigaction(SIGPIPE, &was, nullptr);
    QFile::remove(path);
    EXPECT_TRUE(refused.has_value()) << "read as a listing";
    // The pipe holds up to a mebibyte the reader never asked for.
    EXPECT_LE(taken, kMaxListingFileBytes + (qint64(1) << 20)) << "bytes the read took before it refused the file";
}

TEST_F(ListingTest, ExtraColumnsAndCellsWithEveryEscapeLoad)
{
    std::vector<QStringList> rows = olderRows(82);
    // A fourth cell in each row makes the file wider than the record; the load drops it and the
    // grid ends with 3 columns.
    for (QStringList& row : rows)
        row << QStringLiteral("extra");
    rows[0][1] = QStringLiteral("back\\slash\ttab\nline\rreturn");
    // Replaces the old "Other" label, so the row 65 correction plays no part in this test.
    rows[65][0] = QStringLiteral("Immediate Payment Req");
    const QString path = appFile(QStringLiteral("Post/Data/Wide__0.dat"));
    writeTable(path, rows);
    Grid grid;
    loadpostfile(grid, path);
    EXPECT_EQ(grid.Cols(), 3);
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("back\\slash\ttab\nline\rreturn"));
}

} // namespace bm::postfile_test
