/*
 * Checks the rules behind the invoice window by calling their functions directly on grids and
 * strings, without showing the window. The rules cover the status update, the buyer's other sales,
 * the buyer panel and the shipping calculator. Item rules read a grid prepared by
 * initializeinvoicegrid and filled through putRecord or putDemoBuyer; the winning-bidder rule also
 * reads a second grid, a status folder laid out by panelkit::fillRecordFolder. Case tables run in
 * loops under SCOPED_TRACE, so a failure names its case, and cases that need a grid build a new
 * one on each pass, so no case sees another's rows.
 */
#include "panelkit.h"

#include "invoice/buyerpanel.h"
#include "invoice/invoicestatus.h"
#include "invoice/otheritems.h"
#include "invoice/shippingcalculator.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace bm::panellogic_test {
namespace {

using invoicekit::cell;
using invoicekit::column;
using invoicekit::putRecord;

// An item grid as the invoice window sets it up, without its window.
struct Items {
    // Tests below read rows up to 6 after putting only two records, so they count on free rows
    // following the items in this grid.
    Items() { initializeinvoicegrid(grid); }
    Grid grid;
};

// ---- the status update --------------------------------------------------------------------------

TEST(InvoiceStatus, AStatusIsAListEntryWithoutItsBlanksAndExactlyOtherwise)
{
    const QStringList list = {"Congratulations Sent", "Payment Received", "Completed"};
    // Only the blanks at the ends are forgiven: "  Payment Received  " is found, while a doubled
    // blank inside or a different case is not. A text of blanks alone matches no entry, just like
    // an empty one.
    const struct {
        const char* typed;
        bool valid;
    } cases[] = {
        {"Payment Received", true},   {"  Payment Received  ", true}, {"payment received", false},
        {"Payment  Received", false}, {"", false},                    {"   ", false},
        {"Completed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(isliststatus(list, QString::fromUtf8(c.typed)), c.valid);
    }
}

TEST(InvoiceStatus, OnlyPaymentReceivedAndPaidViaPayPalInAnyCaseAskForThePayment)
{
    // The two paid statuses are compared differently: "Paid via PayPal" counts in any case, but
    // "Payment Received" only as written here, so "payment received" is not paid. The whole text
    // must match, since a trailing "!" is enough to fail.
    const struct {
        const char* status;
        bool paid;
    } cases[] = {
        {"Payment Received", true}, {"Paid via PayPal", true},   {"paid via paypal", true},
        {"PAID VIA PAYPAL", true},  {"payment received", false}, {"Item Shipped", false},
        {"Paid via PayPal!", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(ispaidstatus(QString::fromUtf8(c.status)), c.paid);
    }
}

TEST(InvoiceStatus, ItemsAreMarkedSoldUnderEveryStatusButCompleted)
{
    for (const char* status : {"Payment Received", "Completed"}) {
        SCOPED_TRACE(status);
        Items invoice;
        Grid& items = invoice.grid;
        // The two items start with different end states, "1" and "0". The "Completed" pass thus
        // proves that each keeps its own value, and the other pass that both are overwritten with
        // "3".
        putRecord(items, {{"Item #", "1"}, {"ES", "1"}});
        putRecord(items, {{"Item #", "2"}, {"ES", "0"}});
        updatetowinningstatus(items, QString::fromUtf8(status));
        const bool completed = QLatin1String(status) == QLatin1String("Completed");
        EXPECT_EQ(column(items, {1, 2}, "ES"), completed ? (QStringList{"1", "0"}) : (QStringList{"3", "3"}));
        EXPECT_EQ(cell(items, 3, "ES"), QString()) << "a free row is no item";
    }
}

TEST(InvoiceStatus, AHistoryGoesIntoEveryRowAndANewDateIntoEachItemsOwnLine)
{
    Items invoice;
    Grid& items = invoice.grid;
    // The first item's history has a line of another status ahead of the one to be dated. Only the
    // line of the named status changes, from Feb-20-2024 to Mar-09-2024; the "Paid" line and the
    // order of the lines stay. Each item keeps its own history, unlike after setstatushistory
    // below.
    putRecord(items, {{"Item #", "1"}, {"Status History", "Paid Mar-01-2024\r\nCongratulations Sent Feb-20-2024\r\n"}});
    putRecord(items, {{"Item #", "2"}, {"Status History", "Congratulations Sent Feb-21-2024\r\n"}});
    setstatusdate(items, QStringLiteral("Congratulations Sent"), QStringLiteral("Mar-09-2024"));
    EXPECT_EQ(column(items, {1, 2}, "Status Date"), (QStringList{"Mar-09-2024", "Mar-09-2024"}));
    EXPECT_EQ(column(items, {1, 2}, "Status History"),
              (QStringList{"Paid Mar-01-2024\r\nCongratulations Sent Mar-09-2024\r\n",
                           "Congratulations Sent Mar-09-2024\r\n"}));
    EXPECT_EQ(cell(items, 3, "Status Date"), QString());

    // This call replaces the whole history instead of one line, so the dated lines written above
    // are gone. It also writes to the free rows, which setstatusdate left alone.
    setstatushistory(items, QStringLiteral("Edited\r\n"));
    EXPECT_EQ(column(items, {1, 2, 3, 6}, "Status History"), (QStringList{"Edited\r\n", "Edited\r\n", "Edited\r\n", "Edited\r\n"}))
        << "the free rows after the items too";
}

TEST(InvoiceStatus, AnItemRunsOnlyWhileItsEndStateIsExactlyZero)
{
    // The end state is compared as text, not as a number: "00" and " 0" would both be zero but do
    // not count. An empty cell is not running here, whereas winningbiddernotice takes an empty end
    // state for a running item; the two rules must not be merged.
    const struct {
        const char* es;
        bool running;
    } cases[] = {{"0", true}, {"", false}, {"00", false}, {" 0", false}, {"3", false}, {"1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.es);
        Items invoice;
        Grid& items = invoice.grid;
        // The first item is sold in every case, so a true result can come only from the second
        // row, which proves that the search goes past the first item.
        putRecord(items, {{"Item #", "1"}, {"ES", "3"}});
        putRecord(items, {{"Item #", "2"}, {"ES", c.es}});
        EXPECT_EQ(hasrunningitem(items), c.running);
    }
}

// ---- the buyer's other items ----------------------------------------------------------------------

TEST(OtherItems, TheNumberAtTheStartOfACellIsComparedExactly)
{
    // The comparison is strict and includes the fraction: "1000.00" is not above 1000, "1000.01"
    // is. Reading stops at the first character that does not belong to the number, so "12abc" is
    // 12 and above 11, and a leading blank is skipped. Text without a number is not above the
    // limit. The 23-digit number does not fit into 64 bits and must still come out as above, not
    // as an overflowed value.
    const struct {
        const char* text;
        std::int64_t limit;
        bool above;
    } cases[] = {
        {"1001", 1000, true},       {"1000", 1000, false},     {"1000.01", 1000, true},   {"1000.00", 1000, false},
        {"N/A", 1000, false},       {"", 0, false},            {"3", 1, true},            {"2", 1, true},
        {"1", 1, false},            {"12abc", 11, true},       {"-5", 0, false},          {" 7", 6, true},
        {"4500123401", 1000, true}, {"99999999999999999999999", 1000, true},              {"1.5", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cellnumberabove(QString::fromUtf8(c.text), c.limit), c.above);
    }
}

// The record cells that the notice depends on; the other columns of the row stay empty.
struct FolderRow {
    const char* user;
    const char* invoice;
    const char* key;
    const char* es;
};

void fillFolder(Grid& folder, std::initializer_list<FolderRow> rows)
{
    // Called with no records, this empties the folder and lays out the key row and the columns
    // that setText addresses by key. The rows added below therefore start at row 1.
    panelkit::fillRecordFolder(folder, {});
    for (const FolderRow& r : rows) {
        const int row = folder.Rows();
        folder.setRows(row + 1);
        folder.setText(row, col::UserID, QString::fromUtf8(r.user));
        folder.setText(row, col::InvoiceNumber, QString::fromUtf8(r.invoice));
        folder.setText(row, col::Key, QString::fromUtf8(r.key));
        folder.setText(row, col::ES, QString::fromUtf8(r.es));
    }
}

TEST(OtherItems, TheWinningBidderNoticeNamesTheBuyersOtherSalesOfCurrentAndRecent)
{
    const QString current = QStringLiteral("ST-Current & Recent");
    // The notice spells the user ID as the invoice does, even where the folder's row has
    // "TINKERBELL_42".
    const QString quoted = QStringLiteral("\"tinkerbell_42\"");
    // An end state of "0" or "" counts as running and "3" as ended, while "1" and "2" give no
    // notice. User IDs match in any case, but a shorter ID or one with a leading blank is another
    // buyer. A row that has an invoice number is passed over. The first case has end states 3 and
    // 0, which would give the "Running & Ended" wording if the invoice's own rows were not left
    // out.
    const struct {
        const char* name;
        std::initializer_list<FolderRow> rows;
        const char* ending;   // "" for no notice
    } cases[] = {
        {"the invoice's own rows, without a number", {{"tinkerbell_42", "", "501", "3"}, {"tinkerbell_42", "", "0502", "0"}}, ""},
        {"a running item", {{"tinkerbell_42", "", "700", "0"}}, " is Winning Bidder on Other Running Auctions"},
        {"an empty end state counts running", {{"TINKERBELL_42", "", "700", ""}}, " is Winning Bidder on Other Running Auctions"},
        {"a sold item", {{"tinkerbell_42", "", "700", "3"}}, " is Winning Bidder on Other Ended Auctions"},
        {"both", {{"tinkerbell_42", "", "700", "3"}, {"Tinkerbell_42", "", "701", "0"}},
         " is Winning Bidder on Other Running & Ended Auctions"},
        {"unsold or reserve not met", {{"tinkerbell_42", "", "700", "1"}, {"tinkerbell_42", "", "701", "2"}}, ""},
        {"invoiced already", {{"tinkerbell_42", "1001", "700", "3"}}, ""},
        {"another buyer", {{"tinkerbell_4", "", "700", "3"}, {" tinkerbell_42", "", "701", "3"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Items invoice;
        Grid& items = invoice.grid;
        invoicekit::putDemoBuyer(items);
        Grid folder;
        fillFolder(folder, c.rows);
        const QString ending = QString::fromUtf8(c.ending);
        EXPECT_EQ(winningbiddernotice(items, folder, current), ending.isEmpty() ? QString() : quoted + ending);
    }

    // Only for an invoice without a number, shown from "Current & Recent".
    Grid folder;
    // This row gives the "Ended" notice in the table above, so the empty results below can come
    // only from the other folder key and then from the invoice number.
    fillFolder(folder, {{"tinkerbell_42", "", "700", "3"}});
    Items invoice;
    Grid& items = invoice.grid;
    invoicekit::putDemoBuyer(items);
    EXPECT_EQ(winningbiddernotice(items, folder, QStringLiteral("ST-Payment Received")), QString());
    items.setText(1, col::InvoiceNumber, QStringLiteral("1001"));
    EXPECT_EQ(winningbiddernotice(items, folder, current), QString());
}

TEST(OtherItems, AnInvoiceWithoutAUserIdHasNoOtherSales)
{
    // Every row of the folder without a buyer would match an empty user ID.
    Items invoice;
    Grid& items = invoice.grid;
    putRecord(items, {{"Item #", "N/A"}, {"UserID", ""}, {"Key", "9"}});
    Grid folder;
    fillFolder(folder, {{"", "", "700", "0"}, {"", "", "701", "3"}, {"  ", "", "702", "0"}});
    EXPECT_EQ(winningbiddernotice(items, folder, QStringLiteral("ST-Current & Recent")), QString());
    // The blanks now equal the user ID of the folder's third row exactly, so a test for an empty
    // ID alone would let that row match.
    items.setText(1, col::UserID, QStringLiteral("  "));
    EXPECT_EQ(winningbiddernotice(items, folder, QStringLiteral("ST-Current & Recent")), QString());
}

TEST(OtherItems, FeedbackIsDueForAnEbayItemThatEndedAndHasNone)
{
    // One qualifying item is enough: its number is not "N/A", its end state is "2" or "3", and its
    // "FGS" is not "1". In the mixed case the "N/A" item comes first and must not end the search.
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> first;
        std::initializer_list<std::pair<const char*, const char*>> second;
        bool due;
    } cases[] = {
        {"sold without feedback", {{"Item #", "4500123401"}, {"ES", "3"}}, {}, true},
        {"reserve not met", {{"Item #", "4500123401"}, {"ES", "2"}}, {}, true},
        {"every item has its feedback", {{"Item #", "4500123401"}, {"ES", "3"}, {"FGS", "1"}},
         {{"Item #", "4500123402"}, {"ES", "3"}, {"FGS", "1"}}, false},
        {"a non-eBay item and a sold eBay item", {{"Item #", "N/A"}, {"ES", "3"}}, {{"Item #", "4500123402"}, {"ES", "3"}}, true},
        {"running items only", {{"Item #", "4500123401"}, {"ES", "0"}}, {{"Item #", "4500123402"}, {"ES", "0"}}, false},
        {"ended unsold", {{"Item #", "4500123401"}, {"ES", "1"}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Items invoice;
        Grid& items = invoice.grid;
        const int first = putRecord(items, {});
        invoicekit::setCells(items, first, c.first);
        // An empty second list means an invoice of one item, so no second record is put.
        if (c.second.size() > 0)
            invoicekit::setCells(items, putRecord(items, {}), c.second);
        EXPECT_EQ(feedbackdue(items), c.due);
    }
}

// ---- the buyer panel --------------------------------------------------------------------------------

TEST(BuyerPanelRules, TheAddressBoxKeepsSingleBlanksAndAtMost105Characters)
{
    // With the line break this makes 60 + 2 + 44 = 106 characters, one too many, so the expected
    // text ends after 43 of the b's.
    const QString longLine = QString(60, QLatin1Char('a'));
    const struct {
        const char* name;
        QString typed;
        QString kept;
        bool cut;
        // This is the limit that applied, not the length of the result: the text cut at the NUL
        // keeps 4 characters and still reports 105. In the last case the limit itself is lower: 4
        // + 33 = 37 characters are kept of 44, although 44 is far below 105.
        qsizetype keptCount = 105;   // the count the seller is told
    } cases[] = {
        {"two blanks", QStringLiteral("12  Elm St"), QStringLiteral("12 Elm St"), false},
        {"five blanks", QStringLiteral("12     Elm"), QStringLiteral("12 Elm"), false},
        {"105 characters", QString(105, QLatin1Char('x')), QString(105, QLatin1Char('x')), false},
        {"105 after trimming", QStringLiteral(" ") + QString(105, QLatin1Char('x')) + QStringLiteral(" "),
         QStringLiteral(" ") + QString(105, QLatin1Char('x')) + QStringLiteral(" "), false},
        {"106 characters", QString(106, QLatin1Char('x')), QString(105, QLatin1Char('x')), true},
        {"a line break counts two", longLine + QStringLiteral("\r\n") + QString(44, QLatin1Char('b')),
         longLine + QStringLiteral("\r\n") + QString(43, QLatin1Char('b')), true},
        {"never between CR and LF", QString(104, QLatin1Char('c')) + QStringLiteral("\r\nd"), QString(104, QLatin1Char('c')),
         true},
        {"cut at a NUL", QStringLiteral("Tina") + QChar(0) + QString(120, QLatin1Char('z')), QStringLiteral("Tina"), true},
        {"105 accented letters", QString(105, QChar(0xE9)), QString(105, QChar(0xE9)), false},
        {"letters beyond the Latin alphabets as many as the address book holds",
         QStringLiteral("Li\r\n") + QString(40, QChar(0x65E5)), QStringLiteral("Li\r\n") + QString(33, QChar(0x65E5)), true, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Joining blanks does not count as a cut, and blanks at the ends are kept but not counted,
        // so 105 characters with one blank on each side pass whole. After 104 characters, the
        // 105th place would hold the CR without its LF; both are dropped and 104 remain.
        const AddressEdit edit = cleanaddresstext(c.typed);
        EXPECT_EQ(edit.text, c.kept);
        EXPECT_EQ(edit.cut, c.cut);
        EXPECT_EQ(edit.kept, c.keptCount);
    }
}

TEST(BuyerPanelRules, AStoredAddressHasNoBlankEndsAndTenCharactersAtLeast)
{
    // The length is measured after trimming: " 123456789 " has 11 characters as typed but 9
    // afterwards, so it gives an empty text. Trimming also removes a line break at the start,
    // while those between the lines stay.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"  Tina Bell\r\n12 Elm St  ", "Tina Bell\r\n12 Elm St"},
        {"\r\nTina Bell\r\n12 Elm St", "Tina Bell\r\n12 Elm St"},
        {"123456789", ""},
        {" 123456789 ", ""},
        {"1234567890", "1234567890"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(storedaddress(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored));
    }
}

TEST(BuyerPanelRules, TrackingGoesToTheCarrierTheShipViaNames)
{
    // The carrier's name is looked for inside the text, in any case. FEDEX takes precedence when
    // both names occur, and a text that names neither gives an empty carrier.
    const struct {
        const char* shipvia;
        const char* carrier;
    } cases[] = {{"UPS Ground", "UPS"}, {"ups 2nd day air", "UPS"}, {"Fedex", "FEDEX"}, {"FedEx and UPS", "FEDEX"},
                 {"Priority Mail", ""},  {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shipvia);
        EXPECT_EQ(invoicetrackingcarrier(QString::fromUtf8(c.shipvia)), QString::fromUtf8(c.carrier));
    }
}

TEST(BuyerPanelRules, PayPalIsAskedAboutTheFirstAuctionSoldOnEbay)
{
    using Item = std::pair<const char*, const char*>;   // item number, Store
    // The first item with an eBay number and an empty Store is chosen, past "N/A" and "BV-1234",
    // and its number is trimmed. Without such an item the last one decides: a store item is asked
    // about with its Store value, but when "BV-77" is last the answer is none, even though a store
    // item comes before it.
    const struct {
        const char* name;
        std::initializer_list<Item> items;
        std::optional<PayPalItem> asked;
    } cases[] = {
        {"the first auction", {{"N/A", ""}, {"BV-1234", ""}, {" 4500123401 ", ""}, {"4500123402", ""}},
         PayPalItem{"4500123401", ""}},
        {"store items only: the last", {{"4500123401", "1"}, {"4500123402", "1"}}, PayPalItem{"4500123402", "1"}},
        {"a store item alone", {{"4500123401", " 1 "}}, PayPalItem{"4500123401", "1"}},
        {"a sale outside eBay alone", {{"N/A", ""}}, std::nullopt},
        {"another site's sale last", {{"4500123401", "1"}, {"BV-77", ""}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Items invoice;
        Grid& items = invoice.grid;
        // The items go in as listed, because the rule depends on which is first and which is last.
        for (const auto& [number, store] : c.items)
            invoicekit::setCells(items, putRecord(items, {}), {{"Item #", number}, {"Store", store}});
        EXPECT_EQ(paypaladdressitem(items), c.asked);
    }
}

TEST(BuyerPanelRules, TheAddressBookQueueDescribesAOneItemInvoiceByItsItem)
{
    Items invoice;
    Grid& items = invoice.grid;
    // The same grid is asked twice: with one item its own description is used, and the second
    // record alone switches the answer to "Multiple Items".
    putRecord(items, {{"Item #", "1"}, {"Description", "Brass ship's clock"}});
    EXPECT_EQ(addressqueuedescription(items), QStringLiteral("Brass ship's clock"));
    putRecord(items, {{"Item #", "2"}, {"Description", "Candlesticks"}});
    EXPECT_EQ(addressqueuedescription(items), QStringLiteral("Multiple Items"));
}

// ---- the shipping calculator ------------------------------------------------------------------------

TEST(ShippingCalculator, TheQueryKeepsItsKeysInOrderAndEncodesWhatWasTyped)
{
    // The typed values contain characters that have a meaning in an address: unencoded, "&DZ="
    // would start another key and "#" would cut off the rest as a fragment. Comparing the whole
    // string also fixes the order of the keys and the presence of the empty ones.
    const QUrl address = shippingcalculatoraddress(QStringLiteral("https://postal.example"), QStringLiteral("7"),
                                                   QStringLiteral("1 lb"), QStringLiteral("4&DZ=99999"),
                                                   QStringLiteral("10001"), QStringLiteral("62704#x"));
    EXPECT_EQ(address.toString(QUrl::FullyEncoded),
              QStringLiteral("https://postal.example/speed.asp?length=&height=&width=&MT=7&M=0&P=1%20lb&O=4%26DZ%3D99999"
                             "&OZ=10001&DZ=62704%23x&x=28&y=8"));
    // QUrlQuery returns the first value of a key, and O stands before DZ. Had the "&" in O gone
    // through unencoded, DZ would read 99999 here instead of the typed 62704#x.
    const QUrlQuery query(address);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("DZ"), QUrl::FullyDecoded), QStringLiteral("62704#x"))
        << "a typed value cannot add a key of its own";
    EXPECT_EQ(query.queryItemValue(QStringLiteral("O"), QUrl::FullyDecoded), QStringLiteral("4&DZ=99999"));
}

TEST(ShippingCalculator, EachPackageSizeIsSentAsItsCode)
{
    EXPECT_EQ(packagesizes(), (QStringList{"Normal: <=84 Inch Length + Girth", "Large: >84 & <108 Inch Length + Girth",
                                           "X Large: >108 & <130 Inch Length + Girth"}));
    // The code is not the index plus a constant: 0, 1 and 2 give "2", "3" and "7". An index of -1,
    // which Qt's lists use for no selection, gives "1".
    EXPECT_EQ((QStringList{packagesizecode(0), packagesizecode(1), packagesizecode(2), packagesizecode(-1)}),
              (QStringList{"2", "3", "7", "1"}));
    // State names are matched with their case, so "texas" gives an empty text and not the ZIP code
    // of "Texas".
    EXPECT_EQ(destinationstatezip(QStringLiteral("Texas")), QStringLiteral("75501"));
    EXPECT_EQ(destinationstatezip(QStringLiteral("Hawaii")), QStringLiteral("96815"));
    EXPECT_EQ(destinationstatezip(QStringLiteral("texas")), QString());
}

TEST(ShippingCalculator, OnlyAnHttpsAddressOrThisComputerIsOpened)
{
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://www.postal.example/speed.asp", true}, {"http://www.postal.example/speed.asp", false},
        {"http://127.0.0.4:8631/speed.asp", true},       {"http://localhost:8631/speed.asp", true},
        {"ftp://postal.example/speed.asp", false},       {"file:///speed.asp", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(shippingcalculatorallowed(QUrl(QString::fromUtf8(c.address))), c.allowed);
    }
}

} // namespace
} // namespace bm::panellogic_test
