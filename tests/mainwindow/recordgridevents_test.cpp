/*
 * Selections, clicks, edits and column drags on the record grid are carried out in a shown view or
 * handed straight to the events object. What they did is read from the cells, the status line, the
 * clipboard and the pages asked for. The grid, window state, settings and hooks are shared by the
 * whole program, so tests start from a fresh store and set the values they rely on. A scripted
 * host has to be in place with its answers before the action, because boxes and dialogs run inside
 * it. The totals, carrier and amount rules are also called directly, without a view.
 */
#include "core/storekit.h"
#include "mainwindow/windowkit.h"

#include "buyers/buyerkit.h"
#include "buyers/feedbackrecords.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "dialogs/ui/calendarform.h"
#include "mainwindow/recordgridevents.h"
#include "platform/desktop.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "web/ebayvars.h"
#include "web/webglobals.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace bm::recordgridevents_test {
namespace {

using storekit::addRecord;
using storekit::cell;
using test::containing;
using test::ScriptedDialogHost;

// A view over the shared record grid with the events object attached, but without the main window
// around it.
class GridEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is renewed before the view takes its grid. The view is given a size and shown
        // so that its cells have rectangles to click, and the events object comes last because it
        // is built on both.
        storekit::freshRecordStore();
        view.setGrid(&fromgrid());
        view.resize(1400, 500);
        view.show();
        events = std::make_unique<RecordGridEvents>(view, fromgrid());
    }
    // The events object goes while the view it was built on still exists.
    void TearDown() override { events.reset(); }

    int col(const char* key) const { return fromgrid().colIndexOf(QString::fromUtf8(key)); }
    // Tests count rows as the grid does, with the key row as 0. The model leaves the key row out,
    // so grid row 1 is model row 0.
    QModelIndex index(int row, const char* key) const { return fromgrid().index(row - 1, col(key)); }
    // The seller's click on a cell (left or right button).
    void clickCell(int row, const char* key, Qt::MouseButton button = Qt::LeftButton)
    {
        // A cell outside the visible part has no point in the viewport to click, so it is scrolled
        // into view first.
        view.scrollTo(index(row, key));
        QTest::mouseClick(view.viewport(), button, {}, view.visualRect(index(row, key)).center());
    }
    void selectRows(std::initializer_list<int> rows)
    {
        // The old selection is dropped, then each row is added through its first column. Each
        // addition is a selection change of its own, so the totals settle with the last one.
        view.clearSelection();
        for (int r : rows)
            view.selectionModel()->select(fromgrid().index(r - 1, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // BeforeEdit as the grid raises it: whether the edit goes ahead.
    bool editAllowed(int row, const char* key)
    {
        // The handler reports a refusal by setting the flag, so it has to start out false.
        bool cancel = false;
        events->BeforeEdit(row, col(key), cancel);
        return !cancel;
    }
    QString statusLine() const { return windowstate().status.text(); }

    GridView view;
    std::unique_ptr<RecordGridEvents> events;
};

// Tests here need the whole main window, since the pane and the view mode belong to it and not to
// the grid view.
class GridEventsInTheWindow : public test::LoadedWindow
{
};

TEST_F(GridEvents, SelectionTotalsCountWonAndRunningAndAddQuantitiesAndBids)
{
    // Only an ES of exactly 3 counts as won, so "03" does not, and only 0 counts as running. Texts
    // that are no number add nothing: Qty is 1 + 2 + 1 = 4 and Bids is 12.50 + 1000.25 + .25 =
    // 1013.00.
    addRecord(fromgrid(), {{"ES", "3"}, {"Qty", "1"}, {"SubTotal", "12.50"}});
    addRecord(fromgrid(), {{"ES", "0"}, {"Qty", "2"}, {"SubTotal", "$1,000.25"}});
    addRecord(fromgrid(), {{"ES", "1"}, {"Qty", "1"}, {"SubTotal", ".25"}});
    addRecord(fromgrid(), {{"ES", "2"}, {"Qty", ""}, {"SubTotal", ""}});
    addRecord(fromgrid(), {{"ES", "03"}, {"Qty", "x"}, {"SubTotal", "abc"}});
    windowstate().status.setText(QStringLiteral("before"));
    view.clearSelection();
    // Clearing the selection is a change too, but an empty one must not overwrite what the line
    // says.
    EXPECT_EQ(statusLine(), QStringLiteral("before")) << "no row selected: the line stays";
    view.selectAll();
    EXPECT_EQ(statusLine(), QStringLiteral("Won=1   Running=1   Qty=4   Bids=1013.00"));
    selectRows({3});
    // An amount below one is shown without a leading zero.
    EXPECT_EQ(statusLine(), QStringLiteral("Won=0   Running=0   Qty=1   Bids=.25"));
    // Row 1 is a won item, so the line would change to Won=1 if the flag were not obeyed.
    g().bulkupdating = true;
    selectRows({1});
    EXPECT_EQ(statusLine(), QStringLiteral("Won=0   Running=0   Qty=1   Bids=.25")) << "a bulk update is left alone";
}

TEST(SelectionTotals, QuantitiesRoundHalvesToEvenAfterEachRow)
{
    storekit::freshRecordStore();
    // Halves go to the even neighbour at each row: 2.5 becomes 2, and adding 0.5 gives 2 again,
    // where rounding only the final sum would give 3. The long fraction has to be read exactly,
    // because a double would turn it into 2.5 and round it down to 2. The number beyond 32 bits
    // ends the count, so the 4 after it is not added to the 3.
    const struct {
        const char* name;
        std::vector<const char*> qtys;
        std::int64_t sum;
    } cases[] = {
        {"1.5 alone", {"1.5"}, 2},         {"2.5 alone", {"2.5"}, 2},
        {"1.5 then 2.5", {"1.5", "2.5"}, 4}, {"2.5 then 0.5", {"2.5", "0.5"}, 2},
        {"just above a half", {"2.5000000000000000001"}, 3}, {"negative half", {"-0.5", "-1.5"}, -2},
        {"beyond 32 bits stops the sum", {"3", "99999999999", "4"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid& grid = fromgrid();
        // Going back to the key row alone removes the records of the case before.
        grid.setRows(1);
        std::vector<int> rows;
        for (const char* q : c.qtys)
            rows.push_back(addRecord(grid, {{"Qty", q}}));
        // The selection is set on the grid itself, as the totals read it from there and need no
        // view.
        grid.setSelectedRows(rows);
        EXPECT_EQ(selectiontotals(grid).qty, c.sum);
    }
}

TEST(TrackingCarrier, UpsExactCaseFedexAnyCaseAndFedexWins)
{
    // FedEx is found in any letter case but UPS only in capitals, so "ups ground" has no carrier.
    // A text naming both gives FEDEX, whichever comes first.
    const struct {
        const char* shipVia;
        const char* carrier;
    } cases[] = {{"UPS Ground", "UPS"}, {"FedEx 2Day", "FEDEX"}, {"Priority Mail", ""},
                 {"ups ground", ""},    {"UPS or FEDEX", "FEDEX"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shipVia);
        EXPECT_EQ(trackingcarrier(QString::fromUtf8(c.shipVia)), QString::fromUtf8(c.carrier));
    }
}

TEST(AmountRefusal, MoneyCellsTakeAmountsWithSignsAndSeparatorsAndRefuseText)
{
    // Commas are not simply dropped: "1,250.50" is accepted, but "94,50" is refused and not read
    // as 9450. An empty text is accepted, and a number of twenty digits is too large. Description
    // and eBay Fees take free text because the check depends on the column key.
    const struct {
        const char* key;
        const char* typed;
        bool refused;
    } cases[] = {
        {"Shipping", "$1,250.50", false}, {"Shipping", "1250.50", false}, {"Shipping", " 12 ", false},
        {"Shipping", "", false},          {"Shipping", "-$5", false},     {"Shipping", "abc", true},
        {"Shipping", "12abc", true},      {"Shipping", "94,50", true},    {"Amount Paid", "1.2.3", true},
        {"Shipping", "99999999999999999999", true}, {"Description", "abc", false}, {"eBay Fees", "abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + c.typed);
        // An empty refusal text means that the amount is accepted.
        EXPECT_EQ(!amountrefusal(QString::fromUtf8(c.key), QString::fromUtf8(c.typed)).isEmpty(), c.refused);
    }
}

TEST_F(GridEvents, ATypedAmountWithDollarSignAndCommasIsReadWholeAndTheTotalsFollow)
{
    const int row = addRecord(fromgrid(), {{"Current Bid", "10.00"}, {"Qty", "1"}, {"Shipping", "2.00"}});
    // The edited row is the only one selected, so there is no other row to ask about.
    selectRows({row});
    view.setCurrentIndex(index(row, "Shipping"));
    // F2 opens the cell's editor as a child of the viewport, which is where it is looked up next.
    QTest::keyClick(&view, Qt::Key_F2);
    auto* editor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("$1,250.50"));
    QTest::keyClick(editor, Qt::Key_Return);
    doevents();   // the view commits a typed cell once the key's event has been handled
    // The cell keeps the plain number without the dollar sign and the comma.
    EXPECT_EQ(cell(fromgrid(), row, "Shipping"), QStringLiteral("1250.50"));
    // Bid times quantity plus the new shipping: 10.00 + 1250.50 = 1260.50.
    EXPECT_EQ(cell(fromgrid(), row, "Total Charges"), QStringLiteral("1260.50"));
}

TEST_F(GridEvents, TextThatIsNoAmountIsRefusedWithAMessageAndTheCellKeepsItsValue)
{
    const int row = addRecord(fromgrid(), {{"Current Bid", "10.00"}, {"Qty", "1"}, {"Shipping", "2.00"}});
    selectRows({row});
    ScriptedDialogHost host;
    // The message has to quote the typed text, so the seller sees which entry was turned down.
    host.expectMessage("Not an Amount", containing(QStringLiteral("\"two dollars\" is not an amount")), MsgResult::Ok);
    view.setCurrentIndex(index(row, "Shipping"));
    QTest::keyClick(&view, Qt::Key_F2);
    auto* editor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("two dollars"));
    QTest::keyClick(editor, Qt::Key_Return);
    doevents();   // the view commits a typed cell once the key's event has been handled
    EXPECT_EQ(cell(fromgrid(), row, "Shipping"), QStringLiteral("2.00"));
}

TEST_F(GridEvents, AQuantityThatIsNotWholeIsRefusedNamingItAndAWholeOneIsBilledAsShown)
{
    // A refused quantity leaves both cells as they were, at 1 and 10.00. An accepted one is shown
    // with two decimals and billed at once: 3 x 10.00 = 30.00. "3.00" counts as whole because its
    // fraction is zero.
    const struct {
        const char* typed;
        const char* qty;        // what the cell shows after
        const char* subtotal;   // what the record bills
    } cases[] = {
        {"1.5", "1", "10.00"}, {"2.5", "1", "10.00"}, {"0.5", "1", "10.00"}, {"-1.25", "1", "10.00"},
        {"2", "2.00", "20.00"}, {"3.00", "3.00", "30.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case edits a record of its own, so a value left by an earlier case cannot make it
        // pass.
        const int row = addRecord(fromgrid(), {{"Current Bid", "10.00"}, {"Qty", "1"}, {"SubTotal", "10.00"}});
        selectRows({row});
        ScriptedDialogHost host;
        // A cell that still shows "1" marks the refused cases, since an accepted quantity gains
        // its two decimals. A box is expected for those only.
        if (QString::fromUtf8(c.qty) == QLatin1String("1"))
            host.expectMessage("Not a Whole Quantity",
                               containing(QStringLiteral("\"%1\" is not a whole number of items").arg(QString::fromUtf8(c.typed))),
                               MsgResult::Ok);
        view.setCurrentIndex(index(row, "Qty"));
        QTest::keyClick(&view, Qt::Key_F2);
        auto* editor = view.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // The typed keys must replace the old quantity and not be added to it, so the old text is
        // selected first.
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        doevents();   // the view commits a typed cell once the key's event has been handled
        // A closed editor is deleted later by a posted event. Without this call the search in the
        // next case could find the old editor instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the editor goes
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(cell(fromgrid(), row, "Qty"), QString::fromUtf8(c.qty));
        EXPECT_EQ(cell(fromgrid(), row, "SubTotal"), QString::fromUtf8(c.subtotal));
    }
}

TEST_F(GridEvents, AnEditInARowOutsideTheSelectionChangesThatRowAloneWithItsTotals)
{
    // The seller Ctrl-clicked the row off the selection, which leaves the cell cursor on it, and
    // typed into it: the other selected row must not take the amount, the edited one must.
    const int kept = addRecord(fromgrid(), {{"Current Bid", "10.00"}, {"Qty", "1"}, {"Shipping", "2.00"}});
    const int edited = addRecord(fromgrid(), {{"Current Bid", "20.00"}, {"Qty", "1"}, {"Shipping", "3.00"}});
    // The starting totals agree with the cells, 10 + 2 and 20 + 3, so a total that moves shows
    // which row was recalculated.
    fromgrid().setTextMatrix(kept, col("Total Charges"), QStringLiteral("12.00"));
    fromgrid().setTextMatrix(edited, col("Total Charges"), QStringLiteral("23.00"));
    selectRows({kept});
    // NoUpdate moves the cell cursor without touching the selection, which leaves the cursor on a
    // row that is not selected.
    view.selectionModel()->setCurrentIndex(index(edited, "Shipping"), QItemSelectionModel::NoUpdate);
    ASSERT_FALSE(fromgrid().IsSelected(edited));
    QTest::keyClick(&view, Qt::Key_F2);
    auto* editor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("$1,250.50"));
    QTest::keyClick(editor, Qt::Key_Return);
    doevents();
    EXPECT_EQ(cell(fromgrid(), kept, "Shipping"), QStringLiteral("2.00"));
    EXPECT_EQ(cell(fromgrid(), kept, "Total Charges"), QStringLiteral("12.00"));
    EXPECT_EQ(cell(fromgrid(), edited, "Shipping"), QStringLiteral("1250.50"));
    // The total comes from the edited row's own bid: 20.00 + 1250.50 = 1270.50.
    EXPECT_EQ(cell(fromgrid(), edited, "Total Charges"), QStringLiteral("1270.50"));
}

TEST_F(GridEvents, AnEditedCellGoesToEverySelectedRowAfterTheConfirmation)
{
    const int a = addRecord(fromgrid(), {{"Ship Via", "USPS"}});
    const int b = addRecord(fromgrid(), {{"Ship Via", "USPS"}});
    const int c = addRecord(fromgrid(), {{"Ship Via", "USPS"}});
    // The selected rows have an unselected one between them, so a change applied to the whole span
    // would show up in row b.
    selectRows({a, c});
    ScriptedDialogHost host;
    host.expectMessage("Confirm Apply Mass Changes", "Apply Changes to Selected Items ?", MsgResult::Yes);
    // The new text is put into the cell before the event is raised, because AfterEdit copies what
    // the cell holds to the other selected rows.
    fromgrid().setText(a, QStringLiteral("Ship Via"), QStringLiteral("UPS Ground"));
    events->AfterEdit(a, col("Ship Via"));
    EXPECT_EQ(cell(fromgrid(), c, "Ship Via"), QStringLiteral("UPS Ground"));
    EXPECT_EQ(cell(fromgrid(), b, "Ship Via"), QStringLiteral("USPS"));
}

TEST_F(GridEvents, EachColumnEitherTakesTheEditOrActsAsAButton)
{
    const int row = addRecord(fromgrid(), {{"UserID", " buyer1 "}, {"FRS", "5"}, {"Ship Via", "FedEx 2Day"},
                                           {"Tracking #", "Z99"}, {"Item #", "123"}});
    // The pages the buyer look-ups open: the feedback page in the browser pane, the carrier's
    // tracking page in the seller's browser.
    Grid& vars = ebayvarsgrid();
    vars.Clear();
    vars.setCols(6);
    vars.setRows(1);
    // The feedback address stands in the fourth column and the carrier's in the second, each with
    // a placeholder for the record's value. The UserID cell has blanks around it, yet the page is
    // asked for with plain buyer1, so the value is trimmed on the way.
    vars.AddItem({QStringLiteral("feedback_url"), QString(), QString(), QStringLiteral("http://fb.test/?u=[USERID]"),
                  QString(), QString()});
    vars.AddItem({QStringLiteral("fedex_url"), QStringLiteral("http://fedex.test/?n=[TRACKINGNUMBER]"), QString(),
                  QString(), QString(), QString()});
    // The folders must exist before the buyer windows open and before the feedback is saved
    // further down.
    test::makebuyerfolders();
    QStringList calls;
    // The hooks are replaced by recorders, so nothing is really opened and each call leaves a line
    // of text to compare.
    hooks().mainwindow.navigate.fill([&](const QString& address) { calls << "pane " + address; });
    hooks().invoice.showinvoices.fill([&] { calls << QStringLiteral("invoices"); });
    // A column that does not allow the edit acts as a button instead, and a button may also do
    // nothing here. UserID is editable and shows no box yet: FRS is filled, but no feedback text
    // has been saved.
    const struct {
        const char* key;
        bool allowed;
        const char* call;   // what the cell opened; "" for nothing
        const char* window; // the buyer window it opened (cancelled here); "" for none
    } cases[] = {
        {"EI", false, "", ""},          {"UserID", true, "", ""}, {"Rating", false, "pane http://fb.test/?u=buyer1", ""},
        {"Invoice #", false, "invoices", ""}, {"Tracking #", false, "browser http://fedex.test/?n=Z99", ""},
        {"Item #", false, "", ""}, {"Status History", false, "", ""}, {"Auction End", false, "", ""},
        {"Dutch Bids", false, "", ""}, {"Starting Bid", true, "", ""}, {"AI", false, "", "multientryform"},
        {"UNI", false, "", "multientryform"}, {"CCI", false, "", "ccform"}, {"Description", true, "", ""},
        {"Shipping", true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Both records are emptied for each case, so the joined text holds only what this column
        // opened.
        calls.clear();
        test::openedUrls().clear();
        ScriptedDialogHost host;
        if (*c.window)
            host.expectDialog(QString::fromUtf8(c.window), [](QDialog& d) {
                // Cancelling at once closes the modal window, which lets BeforeEdit return and
                // deliver its answer.
                d.reject();
                return d.result();
            });
        EXPECT_EQ(editAllowed(row, c.key), c.allowed);
        for (const QUrl& url : test::openedUrls())
            calls << "browser " + url.toString();
        // All calls are joined into one text, so a second, unexpected one fails the comparison as
        // well.
        EXPECT_EQ(calls.join(QLatin1Char('|')), QString::fromUtf8(c.call));
        EXPECT_EQ(host.pending(), 0);
    }
    // The page addresses are shared by the program and are removed so that they do not reach later
    // steps.
    clearebayvars();
    // The UserID cell shows the feedback the buyer left on the item, once the feedback file holds it.
    ASSERT_TRUE(savefeedbackrecord(QStringLiteral(" buyer1 "), QStringLiteral("123"), QStringLiteral("Fast payment")));
    {
        ScriptedDialogHost host;
        host.expectMessage("Feedback Received", containing(QStringLiteral("says : Fast payment")), MsgResult::Ok);
        // The box only informs; the UserID cell can still be edited after it.
        EXPECT_TRUE(editAllowed(row, "UserID"));
        EXPECT_EQ(host.pending(), 0);
    }
    // The file still holds the feedback text, so it is the empty FRS alone that keeps the box
    // away.
    fromgrid().setText(row, QStringLiteral("FRS"), QString());
    {
        ScriptedDialogHost host; // no feedback received: nothing to show (the strict host fails on a box)
        EXPECT_TRUE(editAllowed(row, "UserID"));
    }
    bool cancel = false;
    // Rating would refuse the edit in a record row, as the table above shows, so a flag still
    // false means that row 0 was passed over.
    events->BeforeEdit(0, col("Rating"), cancel);
    EXPECT_FALSE(cancel) << "the key row is left alone";
}

TEST_F(GridEvents, EditingTheCommissionStartsFromTheCommissionComputedNow)
{
    setSetting(&Settings::commissionrate, Rate::fromMillionths(100000));   // 10 %
    const int row = addRecord(fromgrid(), {{"Current Bid", "25.05"}, {"Qty", "2"}, {"Commission", "1.00"}});
    // BeforeEdit replaces the stored 1.00 before the editor opens: 25.05 x 2 = 50.10, and 10 % of
    // that is 5.01.
    EXPECT_TRUE(editAllowed(row, "Commission"));
    EXPECT_EQ(cell(fromgrid(), row, "Commission"), QStringLiteral("5.01"));
}

TEST_F(GridEvents, TheStatusDateCellOpensTheCalendarAndTakesNoTyping)
{
    const int row = addRecord(fromgrid(), {{"Status", "Paid"}, {"Status Date", "Feb-10-2005"}});
    ScriptedDialogHost host;
    host.expectDialog("calendarform", [](QDialog& d) {
        // The calendar has to open on the date already in the cell.
        EXPECT_EQ(dynamic_cast<calendarform&>(d).currentDate(), QDate(2005, 2, 10));
        auto& cal = dynamic_cast<calendarform&>(d);
        // February 2005 began on a Tuesday. With weeks starting on Sunday in column 0, row 2 runs
        // from the 6th to the 12th, so column 6 is Saturday the 12th.
        cal.days().setRow(2);
        cal.days().setCol(6);   // the 12th
        cal.calendargrid_Click();
        cal.Command1_Click();
        return d.result();
    });
    // The edit is refused although the cell changes, because BeforeEdit itself writes the chosen
    // date.
    EXPECT_FALSE(editAllowed(row, "Status Date"));
    EXPECT_EQ(cell(fromgrid(), row, "Status Date"), QStringLiteral("Feb-12-2005"));
    // Choosing the date also records it in the history, as the status, the date and a line end.
    EXPECT_EQ(cell(fromgrid(), row, "Status History"), QStringLiteral("Paid Feb-12-2005\r\n"));
}

TEST_F(GridEvents, ClickingStatusHistoryShowsTheViewerOnlyWhenItHoldsSomething)
{
    const int full = addRecord(fromgrid(), {{"Status History", "Paid Feb-12-2005\r\n"}});
    // A history of blanks alone counts as empty, so clicking it must open nothing.
    const int empty = addRecord(fromgrid(), {{"Status History", "  "}});
    ScriptedDialogHost host;
    // One window is scripted for two clicks; a second one would find no answer waiting.
    host.expectDialog("multientryform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Status History"));
        d.reject();
        return d.result();
    });
    clickCell(full, "Status History");
    clickCell(empty, "Status History");
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(GridEvents, ClickingAnAuctionEndShowsTheTimeLeft)
{
    // The time left is measured from this clock text and not from the computer's time. From 07:30
    // on the 9th to 10:00 on the 10th is 1 day, 2 hours and 30 minutes.
    webg().ebayclock = QStringLiteral("Feb-09-2005 07:30:00");
    const int row = addRecord(fromgrid(), {{"Auction End", "Feb-10-2005 10:00:00"}});
    clickCell(row, "Auction End");
    EXPECT_EQ(statusLine(), QStringLiteral("Ends in 1 Days 2 Hours 30 Minutes"));
    // The clock is now past the end by one day and five minutes, which turns the same click's
    // message into the past tense.
    webg().ebayclock = QStringLiteral("Feb-11-2005 10:05:00");
    clickCell(row, "Auction End");
    EXPECT_EQ(statusLine(), QStringLiteral("Ended 1 Days 0 Hours 5 Minutes Ago"));
}

TEST_F(GridEvents, ItemNumbersHintOnALeftClickCopyOnARightClickAndOpenOnADoubleClick)
{
    const int row = addRecord(fromgrid(), {{"Item #", "4455"}, {"Description", "Lamp"}});
    clickCell(row, "Item #");
    EXPECT_EQ(statusLine(), QStringLiteral("Right Click to Copy Item # to Clipboard"));
    // A known text on the clipboard shows that the copy really comes from the right click.
    setClipboardText(QStringLiteral("old"));
    clickCell(row, "Item #", Qt::RightButton);
    EXPECT_EQ(statusLine(), QStringLiteral("4455 copied to clipboard"));
    EXPECT_EQ(clipboardText(), QStringLiteral("4455"));
    clickCell(row, "Description", Qt::RightButton);
    EXPECT_EQ(clipboardText(), QStringLiteral("4455")) << "only an Item # cell is copied";
}

// The seller's double click on the main window's record grid: an Item # cell opens the item's page
// in the pane (not the desktop's browser), which the grid view makes room for.
TEST_F(GridEventsInTheWindow, ADoubleClickOnAnItemNumberOpensItsPageInThePane)
{
    window->resize(1100, 750);
    window->show();
    // The clicks below need a window that is on screen and laid out, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The start is a view of the grid alone, so the SPLIT read at the end must come from the
    // double click.
    g().viewmode = QStringLiteral("GRID");
    hooks().mainwindow.setviewmode();
    const int row = addRecord(fromgrid(), {{"Item #", "4455"}, {"Description", "Lamp"}});
    Grid& vars = ebayvarsgrid();
    vars.Clear();
    vars.setCols(6);
    vars.setRows(1);
    // This address has no placeholder; the item number is appended to its end.
    vars.AddItem({QStringLiteral("pageurl"), QStringLiteral("http://127.0.0.1:9/itm?item="), QString(), QString(),
                  QString(), QString()});
    test::openedUrls().clear();
    test::PaneNavigations pane;
    GridView& view = *window->fromgridView();
    // The fixed rows are taken off because the model does not count them.
    const QModelIndex cell = view.model()->index(row - fromgrid().FixedRows(), fromgrid().ColIndex(QStringLiteral("Item #")));
    view.scrollTo(cell);
    const QPoint at = view.visualRect(cell).center();
    // A real double click begins with a single one. Just one page is expected, so the first click
    // must not open any.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);

    EXPECT_EQ(pane.asked(), QStringList{QStringLiteral("http://127.0.0.1:9/itm?item=4455")});
    EXPECT_EQ(test::shownView(), QStringLiteral("SPLIT"));
    EXPECT_TRUE(test::openedUrls().empty()) << "the desktop's browser was asked";
    clearebayvars();
}

TEST_F(GridEvents, AColumnDraggedBelowFiftyTwipsIsHiddenOrPutBackAsTheSellerAnswers)
{
    addRecord(fromgrid(), {{"Description", "Lamp"}});
    const int description = col("Description");
    // The limit itself is not too narrow: 49 twips bring the question and 50 do not. Yes sets the
    // width to 0, which hides the column, and No puts it back at 250.
    const struct {
        const char* name;
        Twips dragged;
        std::optional<MsgResult> answer;   // none: not asked
        Twips after;
    } cases[] = {{"49 twips, Yes", Twips(49), MsgResult::Yes, Twips(0)},
                 {"49 twips, No", Twips(49), MsgResult::No, Twips(250)},
                 {"50 twips", Twips(50), std::nullopt, Twips(50)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogHost host;
        if (c.answer)
            host.expectMessage("Confirm Hide Column", "Do you want to Hide this Column Completely ?", *c.answer);
        // Each case sets the width anew, so the 0 left by a Yes does not carry over to the next.
        fromgrid().setColWidth(description, c.dragged);
        events->AfterUserResize(-1, description);
        EXPECT_EQ(fromgrid().ColWidth(description), c.after);
    }
    // Dragged in the header itself: a few pixels are below 50 twips.
    ScriptedDialogHost host;
    host.expectMessage("Confirm Hide Column", "Do you want to Hide this Column Completely ?", MsgResult::Yes);
    fromgrid().setColWidth(description, Twips(1500));
    // The new width has to reach the header before the drag, so that the resize starts from a wide
    // column.
    view.applyColumnLayout();
    // Resizing the section sends the same signal as a drag with the mouse. At 96 dpi a pixel is 15
    // twips, so 2 pixels are 30, below the limit.
    view.horizontalHeader()->resizeSection(description, 2);
    EXPECT_EQ(fromgrid().ColWidth(description), Twips(0));
    EXPECT_TRUE(view.isColumnHidden(description));
}

// The frozen columns' header is the key row of the columns it covers: a border dragged there and a
// right click there are the grid's own.
TEST_F(GridEvents, TheFrozenColumnsHeaderTakesTheHideQuestionAndTheRightClickCopy)
{
    const int row = addRecord(fromgrid(), {{"Item #", "4455"}, {"Description", "Lamp"}});
    const int item = col("Item #");
    // Freezing everything up to and including Item # makes it the last frozen column.
    const int frozenCount = item + 1;
    fromgrid().setFixedCols(frozenCount);
    QTableView* frozen = view.frozenColumnsView();
    ASSERT_TRUE(frozen->isVisible());
    QHeaderView* header = frozen->horizontalHeader();
    fromgrid().setColWidth(item, Twips(1500));
    // The drag first moves 20 pixels to the left and must still be inside the column there.
    ASSERT_GT(header->sectionSize(item), 40);

    // A drag of the border of a frozen column nearly shut: the question comes when the drag ends.
    QWindow* window = view.window()->windowHandle();
    ASSERT_NE(window, nullptr);
    // The mouse events go to the top-level window, which passes them to the widget below, so
    // header positions are converted to window positions.
    const auto inWindow = [&](int x) {
        return header->viewport()->mapTo(view.window(), QPoint(x, header->height() / 2));
    };
    // One pixel inside the right edge lies within the strip where the header starts a resize.
    const int border = header->sectionViewportPosition(item) + header->sectionSize(item) - 1;
    ScriptedDialogHost host;
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(border));
    QTest::mouseMove(window, inWindow(border - 20));
    // The pointer ends at the column's left edge, so almost no width remains while the button is
    // still down.
    QTest::mouseMove(window, inWindow(header->sectionViewportPosition(item)));
    EXPECT_LT(fromgrid().ColWidth(item), Twips(50)) << "dragged as narrow as a column of the grid's own header";
    EXPECT_EQ(host.pending(), 0);
    // The answer is queued only now. A question raised during the moves would have met a host with
    // nothing scripted.
    host.expectMessage("Confirm Hide Column", "Do you want to Hide this Column Completely ?", MsgResult::No);
    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(header->sectionViewportPosition(item)));
    EXPECT_EQ(host.pending(), 0) << "asked when the drag ended";
    // No restores the same 250 twips as in the grid's own header.
    EXPECT_EQ(fromgrid().ColWidth(item), Twips(250));

    // A right click on the frozen header copies the Item # of the cell cursor, as on the grid's own.
    view.setCurrentIndex(index(row, "Item #"));
    setClipboardText(QStringLiteral("old"));
    // The column is only 250 twips wide after the drag, so the point is taken close to its left
    // edge.
    const QPoint at(header->sectionViewportPosition(item) + 2, header->height() / 2);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
    // The event is sent straight to the header, so the copy does not depend on how the platform
    // turns a right click into a menu request.
    QCoreApplication::sendEvent(header->viewport(), &menu);
    EXPECT_EQ(clipboardText(), QStringLiteral("4455"));
    EXPECT_EQ(statusLine(), QStringLiteral("4455 copied to clipboard"));
}

} // namespace
} // namespace bm::recordgridevents_test
