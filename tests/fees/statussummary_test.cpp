/*
 * Checks how record folders are boiled down to summary lines, first from grids filled by hand and
 * then through the real window. A StatusSummary is fed folder by folder before lines() is read,
 * and a line's position can then be turned into the key of the folder it opens. The window test
 * takes its result out of summaryform's grid while the scripted dialog is open.
 */
#include "fees/feeskit.h"
#include "saleskit.h"

#include "core/storekit.h"

#include "fees/statussummary.h"
#include "fees/ui/summaryform.h"

#include <QDir>

namespace bm::statussummary_test {

using storekit::addRecord;

TEST(StatusSummary, SoldRecordsGetTheirFolderLineAndRunningOnesOneLineForAllFolders)
{
    storekit::freshRecordStore();
    Grid current, paid, unsold, empty;
    for (Grid* folder : {&current, &paid, &unsold, &empty})
        writeDefaultKeyRow(*folder);
    // As the expected lines show, ES 3 counts as sold and ES 0 as running, while ES 1 and ES 2 add
    // to no total. Running records are pooled: 1.00 from here and 2.00 from Paid give 2 items and
    // 3.00.
    addRecord(current, {{"ES", "3"}, {"SubTotal", "10.10"}});
    addRecord(current, {{"ES", "0"}, {"SubTotal", "1.00"}});
    addRecord(current, {{"ES", "1"}, {"SubTotal", "99.00"}});
    addRecord(paid, {{"ES", "3"}, {"SubTotal", "0.20"}});
    addRecord(paid, {{"ES", "3"}, {"SubTotal", "0.10"}});
    addRecord(paid, {{"ES", "0"}, {"SubTotal", "2.00"}});
    addRecord(unsold, {{"ES", "2"}, {"SubTotal", "5.00"}});

    StatusSummary summary;
    summary.addfolder("Current & Recent", current);
    summary.addfolder("Paid", paid);
    // Its one record is neither sold nor running, so this folder gets no line, whereas the empty
    // Shipped and the missing Gone each get a line of zeroes.
    summary.addfolder("Not Paid!", unsold);
    summary.addfolder("Shipped", empty);
    summary.addmissingfolder("Gone");
    QStringList lines;
    for (const SummaryLine& l : summary.lines())
        lines.append(l.name + '|' + QString::number(l.items) + '|' + l.subtotal.text());
    EXPECT_EQ(lines, QStringList({"Current & Recent Winners|1|10.10", "Items Still Running|2|3.00", "Paid|2|.30",
                                  "Shipped|0|.00", "Gone|0|.00"}));

    // Only the Current & Recent lines open that folder; a line of no items or of running items none.
    EXPECT_EQ(summarylinefolderkey(summary.lines(), 0), "ST-Current & Recent");
    EXPECT_EQ(summarylinefolderkey(summary.lines(), 1), "");
    EXPECT_EQ(summarylinefolderkey(summary.lines(), 2), "ST-Paid");
    EXPECT_EQ(summarylinefolderkey(summary.lines(), 3), "");
    // Index 9 lies past the five lines and must still answer an empty key.
    EXPECT_EQ(summarylinefolderkey(summary.lines(), 9), "");
}

using StatusSummaryWindow = reports_test::ReportTest;

// The shown folder could not be loaded (its file could not be read then, and can now): its grid
// holds nothing of the file, so the summary saves nothing and tells no save failure, and it counts
// the file's records.
TEST_F(StatusSummaryWindow, AShownFolderThatCouldNotBeLoadedIsPassedOverWhenSummarizing)
{
    const QString path = feestest::showFolderThatCannotBeLoaded(QStringLiteral("ST-Payment Received"));
    // What stands at the path has to go before a readable file can be written in its place.
    ASSERT_TRUE(QDir(path).removeRecursively());
    reports_test::writeFolder("Payment Received", {{{"ES", "3"}, {"SubTotal", "4.00"}}, {{"ES", "3"}, {"SubTotal", "0.50"}}});
    // Taken before the summary runs, so that the last comparison would reveal a save of the
    // unloaded grid.
    const QByteArray bytes = storekit::fileBytes(path);

    test::ScriptedDialogHost host;
    host.expectMessage(QStringLiteral("Confirm Summary Report"), QStringLiteral("Display Summary of All Statuses ?"),
                       MsgResult::Yes);
    QStringList shownLine;
    host.expectDialog(QStringLiteral("summaryform"), [&shownLine](QDialog& d) {
        Grid& grid = static_cast<summaryform&>(d).grid();
        for (int row = 1; row < grid.Rows(); ++row)
            if (grid.TextMatrix(row, 0) == QLatin1String("Payment Received"))
                shownLine = {grid.TextMatrix(row, 1), grid.TextMatrix(row, 2)};
        return int(QDialog::Rejected);
    });
    showsummaryform({});
    EXPECT_EQ(host.pending(), 0);
    // The sum of 4.00 and 0.50 can only come from the file; without a matching row shownLine would
    // have stayed empty.
    EXPECT_EQ(shownLine, (QStringList{"2", "4.50"}));
    EXPECT_EQ(storekit::fileBytes(path), bytes);
}

} // namespace bm::statussummary_test
