/*
 * Exercises the listing editor's option windows and the functions beneath them, from shipping
 * charges and return policy to item specifics, scheduling and poster preferences. Function tests
 * build values, turn them into a field string or a file, and read them back. Window tests first
 * queue a script on a ScriptedDialogHost, then call the function that opens the window; the script
 * works the controls by object name and hands back the dialog's result. What came of it is read
 * from the return value, the shared poster grid, settings(), listingg(), g().dialogcancelled or a
 * file on disk. That state outlives a single window, so the steps inside a test depend on their
 * order.
 */
#include "listingkit.h"

#include "core/hooks.h"
#include "core/settings.h"
#include "listing/advancedshipping.h"
#include "listing/ui/advancedshippingform.h"
#include "listing/categoryfieldsengine.h"
#include "listing/ui/catselectorform.h"
#include "listing/listingglobals.h"
#include "listing/postermodel.h"
#include "listing/ui/postingdialogs.h"
#include "listing/returnpolicy.h"
#include "listing/ui/returnpolicyform.h"
#include "listing/schedule.h"
#include "listing/shipcalc.h"
#include "listing/storecategories.h"
#include "listing/ui/posterprefsform.h"
#include "listing/ui/scheduleform.h"
#include "support/unreadablefile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace bm::optiondialogs_test {

using listing_test::ListingTest;
using test::ScriptedDialogHost;

// Finds a control by type and object name at any depth below the dialog, so one inside a group box
// is found too. A wrong name or a wrong type throws with the name in the message, where a null
// pointer would crash the script without saying which control was meant.
template <typename T>
T& child(QDialog& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QLatin1String(name));
    if (!found)
        throw std::runtime_error(std::string("no control ") + name);
    return *found;
}

// Follows one set of values through the builder and the reader, adding a part at a time, so that
// each expectation shows which fields that part brings in.
TEST(AdvancedShipping, BuildsTheFragmentTheSellFormReadsAndReadsItBack)
{
    AdvancedShippingValues v = advshipdefaults();
    v.first = QStringLiteral("4.50");
    v.additional = QStringLiteral("1.00");
    // With no international charge entered, the fragment stops after the domestic fields, although
    // Worldwide is ticked by default.
    EXPECT_EQ(buildadvshipstring(v), QStringLiteral("&ShippingCostsSpecified=1&ShippingMethod1=7&ShippingAndHandling1=4.50"
                                                    "&AdditionalShippingAndHandl=1.00"));
    v.internationalFirst = QStringLiteral("12.00");
    v.internationalAdditional = QStringLiteral("3.00");
    tickshipto(v.shipTo, 4, true); // Europe first: the fields still follow the boxes' order
    tickshipto(v.shipTo, 2, true);
    const QString full = buildadvshipstring(v);
    // An international charge brings in the method, both charges and one ShipToLocation field per
    // ticked box. Box 2 (Canada) comes before box 4 (Europe), whichever was ticked first.
    EXPECT_EQ(full, QStringLiteral("&ShippingCostsSpecified=1&ShippingMethod1=7&ShippingAndHandling1=4.50"
                                   "&AdditionalShippingAndHandl=1.00&IntlShippingMethod1=50005&IntlShippingAndHandling1=12.00"
                                   "&IntlAdditionalShippingAndHandling1=3.00&IntlShippingService1ShipToLocation=COUNTRY_CAN"
                                   "&IntlShippingService1ShipToLocation=CONTINENT_EUROPE"));
    EXPECT_FALSE(v.shipTo[0]) << "a region unticks Worldwide";
    // The round trip is checked both ways: the values survive being written and read, and the text
    // survives being read and written. A field that only one side knew would fail one of the two.
    EXPECT_EQ(readadvshipstring(full), v);
    EXPECT_EQ(buildadvshipstring(readadvshipstring(full)), full);
    // Worldwide alone; no international charge writes no international field whatever is ticked.
    tickshipto(v.shipTo, 0, true);
    EXPECT_TRUE(buildadvshipstring(v).endsWith(QStringLiteral("&IntlShippingService1ShipToLocation=REGION_WORLDWIDE")));
    // One location field is left, so ticking Worldwide has cleared Canada and Europe, the reverse
    // of a region clearing Worldwide.
    EXPECT_EQ(buildadvshipstring(v).count(QStringLiteral("ShipToLocation")), 1);
    // The text \".00\" counts as no charge. The additional charge of 3.00 and the Worldwide tick
    // are still set, yet no international field is written: the first-item charge decides for the
    // whole group.
    v.internationalFirst = QStringLiteral(".00");
    EXPECT_FALSE(buildadvshipstring(v).contains(QStringLiteral("Intl")));
}

// A list position and a service code are not a fixed distance apart, because the codes leave gaps.
// Entries on both sides of each gap are checked from position to code and back, so an offset put
// right in one direction only would show.
TEST(AdvancedShipping, ServiceCodesSkipThirteenAndFiftyThousandFourBothWays)
{
    const struct {
        const char* entry;
        const char* code;
    } domestic[] = {{"UPS Next Day Air", "12"}, {"Other (see description)", "14"}, {"Local Delivery/Pickup", "15"},
                    {"Standard Flat Rate Shipping Service", "1"}};
    for (const auto& c : domestic) {
        SCOPED_TRACE(c.entry);
        // The position is looked up by the entry's text, so the test holds the pairing of text and
        // code without fixing where the entry stands in the list.
        const int position = static_cast<int>(advshipdomesticservices().indexOf(QLatin1String(c.entry)));
        EXPECT_EQ(domesticservicecode(position), QLatin1String(c.code));
        EXPECT_EQ(readadvshipstring(QStringLiteral("&ShippingMethod1=") + QLatin1String(c.code)).domestic, position);
    }
    const struct {
        const char* entry;
        const char* code;
    } international[] = {{"USPS Global Express Mail", "50003"}, {"USPS Global Priority Mail", "50005"},
                         {"Other Int'l Shipping (see description)", "50014"}};
    for (const auto& c : international) {
        SCOPED_TRACE(c.entry);
        const int position = static_cast<int>(advshipinternationalservices().indexOf(QLatin1String(c.entry)));
        EXPECT_EQ(getintlservice(position), QLatin1String(c.code));
        EXPECT_EQ(readadvshipstring(QStringLiteral("&IntlShippingMethod1=") + QLatin1String(c.code)).international,
                  position);
    }
    // Position -1, which is what a list without a selection reports, still gives a code: 50000.
    EXPECT_EQ(getintlservice(-1), QStringLiteral("50000"));
    // Two kinds of bad code are told apart: text that is no number leaves the list without a
    // selection (-1), while a number that no service has falls back to the default service.
    EXPECT_EQ(readadvshipstring(QStringLiteral("&ShippingMethod1=abc")).domestic, -1);
    EXPECT_EQ(readadvshipstring(QStringLiteral("&ShippingMethod1=99")).domestic, advshipdefaults().domestic);
    // A location in the fragment replaces the default tick: Japan sets box 9 and clears box 0. A
    // fragment that names no location, such as the empty one below, leaves Worldwide ticked.
    const AdvancedShippingValues japan = readadvshipstring(QStringLiteral("&IntlShippingService1ShipToLocation=COUNTRY_JPN"));
    EXPECT_TRUE(japan.shipTo[9]);
    EXPECT_FALSE(japan.shipTo[0]);
    EXPECT_TRUE(readadvshipstring(QString()).shipTo[0]);
}

// An empty message means that nothing is missing. The additional-item charges are asked for from a
// quantity of two, and the international one only where a first international charge is given:
// 9.00 with .00 for two items is refused, .00 with .00 is not.
TEST(AdvancedShipping, ApplyAsksForTheChargesTheQuantityNeeds)
{
    const struct {
        const char* name;
        const char* first;
        const char* additional;
        const char* intlFirst;
        const char* intlAdditional;
        int quantity;
        const char* message;
    } cases[] = {
        {"no first charge", ".00", "1.00", ".00", ".00", 1, "You must enter the charge for Domestic S&H 1st Item"},
        {"one item needs no additional charge", "4.00", ".00", ".00", ".00", 1, ""},
        {"two items do", "4.00", ".00", ".00", ".00", 2, "You must enter the charge for Domestic S&H Additional Items"},
        {"international additional", "4.00", "1.00", "9.00", ".00", 2,
         "You must enter the charge for International S&H Additional Items"},
        {"a negative charge is not missing", "-2.00", "1.00", ".00", ".00", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdvancedShippingValues v = advshipdefaults();
        v.first = QLatin1String(c.first);
        v.additional = QLatin1String(c.additional);
        v.internationalFirst = QLatin1String(c.intlFirst);
        v.internationalAdditional = QLatin1String(c.intlAdditional);
        EXPECT_EQ(advshipmissingcharge(v, c.quantity), QLatin1String(c.message));
    }
    // Charges get two decimals, and an empty box becomes \".00\" with no leading zero, the same
    // text that the cases above use for a charge not entered.
    EXPECT_EQ(formatshipcharge(QStringLiteral("4.5")), QStringLiteral("4.50"));
    EXPECT_EQ(formatshipcharge(QString()), QStringLiteral(".00"));
}

// Opens the window on an existing fragment twice, first applying and then cancelling, and compares
// what the caller gets back.
TEST(AdvancedShipping, TheDialogOpensOnTheFragmentAndCancelAnswersNothing)
{
    // Method 14 is the service whose code does not match its place in the list, so the window
    // shows the right entry only if it reads the fragment through the code table.
    const QString held = QStringLiteral("&ShippingCostsSpecified=1&ShippingMethod1=14&ShippingAndHandling1=3.00"
                                        "&AdditionalShippingAndHandl=1.00");
    {
        // This host lives for its block alone, so the cancelling run below starts with a script of
        // its own.
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("advancedshippingform"), [](QDialog& d) {
            EXPECT_EQ(child<QComboBox>(d, "Combo1").currentText(), QStringLiteral("Other (see description)"));
            // The box drops the dollar sign as soon as the text is set, before Apply is pressed;
            // Apply then formats the 5 that is left as 5.00.
            child<QLineEdit>(d, "Text1").setText(QStringLiteral("$5"));
            EXPECT_EQ(child<QLineEdit>(d, "Text1").text(), QStringLiteral("5"));
            child<QPushButton>(d, "Command1").click();
            return d.result();
        });
        // The quantity of 2 makes the additional charge compulsory. The fragment held brings 1.00
        // for it, so Apply goes through without a message.
        EXPECT_EQ(buildadvshipfields(2, held), QStringLiteral("&ShippingCostsSpecified=1&ShippingMethod1=14"
                                                              "&ShippingAndHandling1=5.00&AdditionalShippingAndHandl=1.00"));
        EXPECT_FALSE(g().dialogcancelled);
        // The new fragment is only returned. Storing it in the listing is left to the caller.
        EXPECT_TRUE(listingg().advshipfields.isEmpty());
    }
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("advancedshippingform"), [](QDialog& d) {
        child<QPushButton>(d, "Command2").click();
        return d.result();
    });
    // Cancel answers an empty string and not the fragment passed in, so a caller that wants to
    // keep the old fields must not store this answer unchecked.
    EXPECT_EQ(buildadvshipfields(1, held), QString());
}

// Three sources meet here: the built-in defaults, the values the window opens with, and the
// fragment already in the listing. The expectations settle which of them wins for which field.
TEST(ShippingCalculator, BuildsItsFieldsAndReadsThemBackOverTheSettingsFile)
{
    ShipCalcValues v = shipcalcdefaults();
    v.pounds = QStringLiteral("2");
    v.ounces = QStringLiteral("8");
    v.zip = QStringLiteral("12345");
    v.handling = QStringLiteral("1");
    const QString fields = buildshipcalcstring(v);
    // Size and service are written as codes, 4 for the default package and 7 for the default
    // service, and the handling fee of 1 is formatted as 1.00.
    EXPECT_EQ(fields, QStringLiteral("&ShippingCostsSpecified=2&ActualRateShipping=1&HigherUnitWeight=2&LowerUnitWeight=8"
                                     "&PackageSize=4&ShippingMethod1=7&OriginatingZip=12345&HandlingFee=1.00"));
    // The ZIP code and size differ from those in the fragment, so the result shows where each was
    // taken from.
    ShipCalcValues opened = shipcalcdefaults();
    opened.zip = QStringLiteral("99999");
    opened.size = QStringLiteral("Letter");
    // The fragment wins for size and handling, but its ZIP code 12345 is passed over for the 99999
    // already there.
    const ShipCalcValues back = presetshipcalc(opened, fields);
    EXPECT_EQ(back.size, QStringLiteral("Package/Thick Envelope"));
    EXPECT_EQ(back.zip, QStringLiteral("99999")) << "the ZIP code is the settings file's";
    EXPECT_EQ(back.handling, QStringLiteral("1.00"));
    // An empty fragment presets nothing, so the size stays Letter as opened.
    const ShipCalcValues fresh = presetshipcalc(opened, QString());
    EXPECT_TRUE(fresh.pounds.isEmpty() && fresh.handling.isEmpty());
    EXPECT_EQ(fresh.size, QStringLiteral("Letter"));
    // A size that is not in the list is written as code 0, and an empty handling fee as an empty
    // value, not as .00; the field itself stays in both cases.
    v.size = QStringLiteral("A shoebox");
    v.handling = QString();
    EXPECT_TRUE(buildshipcalcstring(v).contains(QStringLiteral("&PackageSize=0&")));
    EXPECT_TRUE(buildshipcalcstring(v).endsWith(QStringLiteral("&HandlingFee=")));
    // The weight is judged from pounds and ounces together: 0 pounds alone is refused, 0 pounds
    // with 8 ounces passes. A ZIP code of four digits is refused even though its weight is good.
    const struct {
        const char* zip;
        const char* pounds;
        const char* ounces;
        const char* problem;
    } checks[] = {{"1234", "1", "", "ZIP Missing or Invalid"},
                  {"12345", "0", "", "Package Weight Missing or Invalid"},
                  {"12345", "0", "8", ""}};
    for (const auto& c : checks) {
        SCOPED_TRACE(c.zip);
        ShipCalcValues x = shipcalcdefaults();
        x.zip = QLatin1String(c.zip);
        x.pounds = QLatin1String(c.pounds);
        x.ounces = QLatin1String(c.ounces);
        EXPECT_EQ(shipcalcproblem(x), QLatin1String(c.problem));
    }
}

class ShipCalcFile : public ListingTest
{
};

// The file has no field names, so a value is known by its line number alone. That is why empty
// values still take up a line and why a short file cannot be used in part.
TEST_F(ShipCalcFile, KeepsTheLastValuesAndDropsAFileCutShort)
{
    ShipCalcValues v = shipcalcdefaults();
    v.pounds = QStringLiteral("3");
    v.service = QStringLiteral("UPS Ground");
    v.zip = QStringLiteral("02134");
    ASSERT_TRUE(saveshipcalcdefaults(v));
    // Nine lines: pounds, ounces (empty), size, service and ZIP code, then four more that are
    // empty for these values. The leading zero of 02134 survives because the ZIP code is kept as
    // text.
    EXPECT_EQ(listing_test::readBytes(shipcalcdefaultsfile()), QByteArray("3\r\n\r\nPackage/Thick Envelope\r\nUPS Ground\r\n02134\r\n\r\n\r\n\r\n\r\n"));
    EXPECT_EQ(loadshipcalcdefaults(shipcalcdefaults()), v);
    listing_test::writeBytes(shipcalcdefaultsfile(), "1\r\n2\r\nLetter\r\nUPS Ground\r\n12345\r\n");
    // The five values that are there are not used either: the loader gives back exactly the
    // defaults it was handed.
    EXPECT_EQ(loadshipcalcdefaults(shipcalcdefaults()), shipcalcdefaults());
    EXPECT_FALSE(QFile::exists(shipcalcdefaultsfile())) << "a file of five lines is deleted";
}

// The defaults are written whole from the values the window shows: a file that cannot be read
// holds nothing they are made from, and the window drops a refused save without a word, so a file
// kept because it cannot be read would have every later save of the defaults go nowhere.
TEST_F(ShipCalcFile, DefaultsSavedOverAFileThatCannotBeReadReplaceIt)
{
    listing_test::writeBytes(shipcalcdefaultsfile(), "1\r\n2\r\nLetter\r\nUPS Ground\r\n12345\r\n\r\n");
    ShipCalcValues v = shipcalcdefaults();
    v.pounds = QStringLiteral("4");
    v.zip = QStringLiteral("02134");
    {
        // The file is unreadable only while this object lives. The block ends before the load
        // below, which has to read what the save has written.
        test::UnreadableFile unreadable(shipcalcdefaultsfile());
        EXPECT_TRUE(saveshipcalcdefaults(v));
    }
    EXPECT_EQ(loadshipcalcdefaults(shipcalcdefaults()), v);
}

// The period and the refund each have a code of their own: 32032 for 7 Days and 32036 for 30 Days,
// 32037 for Money Back and 32038 for Exchange. The first field is the same for both policies.
TEST(ReturnPolicy, CodesOfThePeriodsAndRefunds)
{
    EXPECT_EQ(returnpolicystring(QStringLiteral("7 Days"), QStringLiteral("Money Back")),
              QStringLiteral("&attr2135_3803=32040&attr2135_3804=32032&attr2135_3805=32037"));
    EXPECT_EQ(returnpolicystring(QStringLiteral("30 Days"), QStringLiteral("Exchange")),
              QStringLiteral("&attr2135_3803=32040&attr2135_3804=32036&attr2135_3805=32038"));
    EXPECT_EQ(returnperiods(false).first(), QStringLiteral("3 Days"));
    EXPECT_EQ(returnperiods(true).first(), QStringLiteral("7 Days"));
}

// Starts each test with a policy in the shared poster grid: the seller's text in the value column,
// the coded fields in the code column. The stored codes mean 30 Days and Exchange, unlike the
// window's own opening choice, so a test can tell the two apart.
class ReturnPolicyDialog : public ListingTest
{
protected:
    void SetUp() override
    {
        // The base version has to be called by hand, since this override replaces it and the
        // application folder would otherwise not be set.
        ListingTest::SetUp();
        initpostgrid(postgrid());
        postgrid().setTextMatrix(postrow::ReturnPolicy, kValueCol, QStringLiteral("Returns within a month"));
        postgrid().setTextMatrix(postrow::ReturnPolicy, kCodeCol,
                                 QStringLiteral("&attr2135_3803=32040&attr2135_3804=32036&attr2135_3805=32038"));
    }
    static QString cell(int col) { return postgrid().TextMatrix(postrow::ReturnPolicy, col); }
};

// Three runs of the window on the same grid row, each starting from what the run before left
// there. Clearing has to come last, because the Cancel run needs a policy that could be lost.
TEST_F(ReturnPolicyDialog, ApplyNoReturnsAndCancelEachDoWhatTheySay)
{
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("returnpolicyform"), [](QDialog& d) {
            // The row holds the code for 30 Days, yet the list opens at 7 Days: only the free text
            // is taken over from the listing. Applying without choosing again would therefore
            // change the period.
            EXPECT_EQ(child<QComboBox>(d, "Combo1").currentText(), QStringLiteral("7 Days")) << "lists open at defaults";
            EXPECT_EQ(child<QPlainTextEdit>(d, "Text1").toPlainText(), QStringLiteral("Returns within a month"));
            child<QComboBox>(d, "Combo1").setCurrentText(QStringLiteral("14 Days"));
            child<QPlainTextEdit>(d, "Text1").setPlainText(QString(600, QLatin1Char('x')));
            child<QPushButton>(d, "Command1").click();
            return d.result();
        });
        applyreturnpolicy();
    }
    // 32035 stands for the 14 Days just chosen. 32037 is Money Back, the refund list's opening
    // choice, and it replaces the Exchange that was stored.
    EXPECT_EQ(cell(kCodeCol), QStringLiteral("&attr2135_3803=32040&attr2135_3804=32035&attr2135_3805=32037"));
    // Of the 600 characters typed, 500 reach the grid.
    EXPECT_EQ(cell(kValueCol), QString(500, QLatin1Char('x')));
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("returnpolicyform"), [](QDialog& d) {
            // Command3 is Cancel in this window and Command2 means no returns, whereas in the
            // advanced shipping window Command2 cancels. Button names cannot be carried over from
            // one window to another.
            child<QPushButton>(d, "Command3").click();
            return d.result();
        });
        applyreturnpolicy();
    }
    EXPECT_FALSE(cell(kCodeCol).isEmpty()) << "Cancel keeps the policy";
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("returnpolicyform"), [](QDialog& d) {
            child<QPushButton>(d, "Command2").click();
            return d.result();
        });
        applyreturnpolicy();
    }
    EXPECT_TRUE(cell(kCodeCol).isEmpty());
    EXPECT_TRUE(cell(kValueCol).isEmpty());
    // Both cells are now empty, as they would be for a listing without any policy. This flag is
    // what records that no returns was chosen, and the cancel flag stays clear because it was a
    // choice.
    EXPECT_TRUE(listingg().noreturns);
    EXPECT_FALSE(g().dialogcancelled);
}

// An item-specifics table: rows 1 to 8 the attribute lines, row 9 the free texts and the pairs, the
// dependent lists below. Line 1 (Maker) chooses line 2 (Model), which chooses line 3 (Year).
std::unique_ptr<Grid> specsTable(bool withMarker)
{
    auto grid = std::make_unique<Grid>();
    grid->setCols(13);
    // Row 0 is left empty. The last row is 12 without the marker and 14 with it.
    grid->setRows(withMarker ? 15 : 13);
    const auto row = [&grid](int r, const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c)
            grid->setTextMatrix(r, c, cells[c]);
    };
    // A line's label and field name come first, then a blank, then from column 3 on its choices as
    // pairs of text and code.
    row(1, {"Maker", "attr_maker", "", "Leica", "10", "Nikon", "20", "Other", "99"});
    row(2, {"Model", "attr_model", "", "", "", "", ""});
    row(3, {"Year", "attr_year", "", "", ""});
    row(4, {"Colour", "attr_colour"});
    // Two blocks share this row: the free texts with their field names in columns 0 to 4, and from
    // column 7 the parent and child labels, Maker to Model and Model to Year.
    row(9, {"Serial", "attr_t_serial", "", "Notes", "attr_t_notes", "", "", "Maker", "Model", "Model", "Year"});
    // A dependent list starts with the parent's code, so this row holds the models for code 10,
    // Leica. Its own pairs again begin in column 3.
    row(10, {"10", "", "", "M3", "11", "M6", "12"});
    row(11, {"20", "", "", "F", "21"});
    row(12, {"11", "", "", "1954", "111"});
    if (withMarker) {
        // The marker names the field attr_year, so the list rows below it serve the Year line.
        row(13, {"", "sub subs", "attr_year"});
        row(14, {"12", "", "", "1984", "121"});
    }
    return grid;
}

TEST(ItemSpecificsEngine, DependentListsFollowTheParentAndTheChainResets)
{
    ItemSpecificsEngine e(specsTable(false));
    EXPECT_TRUE(e.chain());
    EXPECT_EQ(e.pairCount(), 2);
    EXPECT_FALSE(e.line(3).enabled) << "a line without texts offers nothing";
    EXPECT_EQ(e.line(0).items, (QStringList{"-", "Leica", "Nikon", "Other"}));
    e.select(0, 1); // Leica
    EXPECT_EQ(e.line(1).items, (QStringList{"-", "M3", "M6"}));
    EXPECT_TRUE(e.line(1).enabled);
    e.select(1, 1); // M3
    EXPECT_EQ(e.line(2).items, (QStringList{"-", "1954"}));
    e.select(1, 2); // M6: no list of its own
    EXPECT_EQ(e.line(2).items, QStringList{"-"});
    EXPECT_FALSE(e.line(2).enabled);
    // Neither M6 (code 12) nor Other (code 99) has a list row in this table, but they act
    // differently: M6 empties the list below it, while Other leaves the models as they were.
    e.select(0, 3); // Other: the child keeps its list
    EXPECT_EQ(e.line(1).items, (QStringList{"-", "M3", "M6"}));
    // The years depend on the model, and the new list of models has none chosen yet, so the Year
    // line falls back to \"-\" alone.
    e.select(0, 2); // Nikon: both lower levels anew
    EXPECT_EQ(e.line(1).items, (QStringList{"-", "F"}));
    EXPECT_EQ(e.line(2).items, QStringList{"-"});
}

// Writes the choices to a string, presets a fresh engine from it and compares, then repeats the
// choice of model on a table with the marker row.
TEST(ItemSpecificsEngine, TheStringRoundTripsAndAListAboveTheMarkerIsNotUsed)
{
    ItemSpecificsEngine e(specsTable(false));
    e.select(0, 1);
    e.select(1, 1);
    e.select(2, 1);
    // Free texts are counted from 1, unlike the lines. The outer blanks are trimmed, and the
    // ampersand is written as %26 because a bare one would start a new field when the string is
    // read back.
    e.setFreeText(1, QStringLiteral(" 12 & 13 "));
    const QString text = e.createstring();
    EXPECT_EQ(text, QStringLiteral("&attr_maker=10&attr_model=11&attr_year=111&attr_t_serial=12 %26 13"));
    ItemSpecificsEngine back(specsTable(false));
    // The order of the chain matters here: 1954 is offered only once Leica and then M3 are chosen,
    // so the presets have to work from the parent down.
    back.presets(text);
    EXPECT_EQ(back.line(0).text(), QStringLiteral("Leica"));
    EXPECT_EQ(back.line(1).text(), QStringLiteral("M3"));
    EXPECT_EQ(back.line(2).text(), QStringLiteral("1954"));
    EXPECT_EQ(back.freeText(1), QStringLiteral("12 & 13"));
    EXPECT_EQ(back.createstring(), text);
    back.setFreeText(2, QStringLiteral("kept")); // the file offers "Notes"
    EXPECT_TRUE(back.createstring().endsWith(QStringLiteral("&attr_t_notes=kept")));
    ItemSpecificsEngine none(specsTable(false));
    // Lines left at \"-\" and empty free texts write no field at all, not even an empty one.
    EXPECT_EQ(none.createstring(), QString());

    ItemSpecificsEngine marked(specsTable(true));
    marked.select(0, 1);
    marked.select(1, 2); // M6's list (row 14) lies below the marker: used
    EXPECT_EQ(marked.line(2).items, (QStringList{"-", "1984"}));
    marked.select(1, 1); // M3's list (row 12) lies above it: not used for the year
    EXPECT_EQ(marked.line(2).items, QStringList{"-"});
    EXPECT_FALSE(marked.line(2).enabled);
}

// An entry is a number, a quote mark, \">\" and a name. The number decides the line, so 10 puts J
// on the tenth line and the numbers that are absent become empty lines.
TEST(StoreCategories, LinesFollowTheNumbersNotThePageOrder)
{
    const struct {
        const char* name;
        QStringList entries;
        QStringList lines;
    } cases[] = {
        {"out of order", {"3\">Cameras", "1\">Pottery", "2\">Maps"}, {"Pottery", "Maps", "Cameras"}},
        {"gaps", {"1\">A", "10\">J", "12\">L"}, {"A", "", "", "", "", "", "", "", "", "J", "", "L"}},
        {"repeated number keeps the first", {"2\">First", "2\">Second", "1\">One"}, {"One", "First"}},
        {"no \">\": the whole entry", {"1\""}, {"1\""}},
        {"no number: passed over", {"x\">Nothing", "1\">One"}, {"One"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storecategorylines(c.entries), c.lines);
    }
    // A number too high throws instead of padding the list with empty lines up to it.
    EXPECT_THROW(storecategorylines({QStringLiteral("31\">Too far")}), StoreCategoryError);
    // The empty second line is not offered, but it still counts: C keeps its number 3 although it
    // is only the second offer.
    const auto offers = storecategoryoffers({QStringLiteral("A"), QString(), QStringLiteral("C")});
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[1].choice(), QStringLiteral("C|3"));
}

TEST(PostingDialogs, ScheduleListsAndTheStartTheyGive)
{
    const QStringList days = scheduledays(QDate(2026, 12, 13));
    // The list holds the start day and the 21 days after it. From Dec 13 that reaches Jan 3, which
    // also takes it across the end of the year.
    ASSERT_EQ(days.size(), 22);
    EXPECT_EQ(days.first(), QStringLiteral("Sunday, Dec-13-2026"));
    EXPECT_EQ(schedulestartday(days.last()), QStringLiteral("2027-01-03"));
    const QStringList ebay = scheduletimes(false);
    // Quarter hours over a whole day: 24 times 4 is 96, with 11:45 PM as the last.
    ASSERT_EQ(ebay.size(), 96);
    EXPECT_EQ(ebay.first(), QStringLiteral("12:00 AM"));
    EXPECT_EQ(ebay.last(), QStringLiteral("11:45 PM"));
    EXPECT_EQ(scheduletimes(true).last(), QStringLiteral("23:45"));
    EXPECT_EQ(schedulestarttime(QStringLiteral("12:00 AM")), QStringLiteral("00:00:00"));
    EXPECT_EQ(schedulestarttime(QStringLiteral("01:15 PM")), QStringLiteral("13:15:00"));
    EXPECT_EQ(schedulestarttime(QStringLiteral("23:45")), QStringLiteral("23:45:00"));
    // Text that is no time gives an empty string, which a caller can tell from midnight, 00:00:00.
    EXPECT_EQ(schedulestarttime(QStringLiteral("soon")), QString());
}

TEST(PostingDialogs, ConvertAndPreviewHandBackWhatWasChosen)
{
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("convertform"), [](QDialog& d) {
            // Option3 is clicked first to show that the duration follows the format: 30 Days for
            // this one, and 7 Days again after going back to Option1.
            child<QRadioButton>(d, "Option3").click();
            EXPECT_EQ(child<QComboBox>(d, "Combo1").currentText(), QStringLiteral("30 Days"));
            child<QRadioButton>(d, "Option1").click();
            EXPECT_EQ(child<QComboBox>(d, "Combo1").currentText(), QStringLiteral("7 Days"));
            child<QLineEdit>(d, "Text1").setText(QStringLiteral("1.1"));
            child<QPushButton>(d, "Command2").click();
            return d.result();
        });
        const ConvertChoice c = showconvertform();
        EXPECT_EQ(c.format, 1);
        EXPECT_EQ(c.duration, QStringLiteral("7 Days"));
        EXPECT_EQ(c.factor, QStringLiteral("1.1"));
    }
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("convertform"), [](QDialog& d) {
            child<QRadioButton>(d, "Option2").click();
            d.reject();
            return d.result();
        });
        const ConvertChoice c = showconvertform();
        // Neither the Option2 clicked in this run nor the 1.1 typed in the run before shows in the
        // answer.
        EXPECT_EQ(c.format, 0) << "a cancelled dialog reads as a fresh one";
        EXPECT_EQ(c.factor, QStringLiteral("1"));
    }
    for (const auto& [button, choice] : {std::pair{"Command1", 1}, {"Command2", 2}, {"Command3", 0}}) {
        ScriptedDialogHost host;
        // A structured binding cannot be captured by name before C++20, hence the copy under a
        // name of its own.
        host.expectDialog(QStringLiteral("previewselectform"), [b = button](QDialog& d) {
            child<QPushButton>(d, b).click();
            return d.result();
        });
        EXPECT_EQ(showpreviewselectform(), choice) << button;
    }
}

TEST(PostingDialogs, TheScheduleIsSetForThePostingAndGoneAfterIt)
{
    settings().ebayserver.clear();
    // The Post command's first question is where the schedule is seen: cancelled there, nothing is
    // posted.
    QStringList seen;
    // Notes the schedule at the moment the question is shown. After the call it would be too late,
    // since the schedule is cleared by then. Command3 answers the question with cancel.
    const auto postAsked = [&seen](QDialog& d) {
        seen << listingg().schedstartday + QLatin1Char(' ') + listingg().schedstarttime;
        child<QPushButton>(d, "Command3").click();
        return d.result();
    };
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("scheduleform"), [](QDialog& d) {
        EXPECT_EQ(child<QGroupBox>(d, "Frame2").title(), QStringLiteral("Start Time (eBay Time)"));
        auto& days = child<QComboBox>(d, "Combo1");
        // The day is typed and not picked, so the test does not depend on which days the list
        // offers.
        days.setEditText(QStringLiteral("Tuesday, Dec-15-2026"));
        child<QComboBox>(d, "Combo2").setCurrentText(QStringLiteral("11:45 PM"));
        child<QPushButton>(d, "Command1").click();
        return d.result();
    });
    // Queued before the window is opened, because the posting runs inside showscheduleform and its
    // question comes up before that call returns.
    host.expectDialog(QStringLiteral("previewselectform"), postAsked);
    showscheduleform();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(seen, QStringList{"2026-12-15 23:45:00"});
    EXPECT_TRUE(listingg().schedstartday.isEmpty());
    host.expectDialog(QStringLiteral("scheduleform"), [](QDialog& d) {
        child<QComboBox>(d, "Combo1").setEditText(QStringLiteral("someday"));
        child<QPushButton>(d, "Command1").click();
        // An unreadable day brings up a message and does not close the window, so the script has
        // to reject it itself to get out.
        d.reject();
        return d.result();
    });
    host.expectMessage("Scheduled Post", test::TextMatch(), MsgResult::Ok);
    showscheduleform();
    EXPECT_EQ(seen.size(), 1) << "a day that is none posts nothing";
}

// The flag is set after Command1 just as after Command2, so a caller has to go by the value
// returned and not by g().dialogcancelled.
TEST(PostingDialogs, AnAcceptedPictureLeavesTheCancelFlagSetOnceTheWindowGoes)
{
    for (const bool accept : {true, false}) {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("showpixform"), [accept](QDialog& d) {
            // The second pass begins with the flag still set from the first, so this also shows
            // that opening the window clears it.
            EXPECT_FALSE(g().dialogcancelled);
            child<QPushButton>(d, accept ? "Command1" : "Command2").click();
            return d.result();
        });
        EXPECT_EQ(showpicture(QPixmap(8, 8)), accept);
        EXPECT_TRUE(g().dialogcancelled);
    }
}

TEST(ReturnPolicy, TheUkSiteStartsAtSevenDaysAndOnlyGivesMoneyBack)
{
    // The site is set before the form is built, because the form is checked as constructed,
    // without being shown. It is cleared again at the end since settings() is shared with other
    // tests.
    settings().postsite = QStringLiteral("UK");
    returnpolicyform dialog;
    EXPECT_EQ(child<QComboBox>(dialog, "Combo1").itemText(0), QStringLiteral("7 Days"));
    EXPECT_FALSE(child<QComboBox>(dialog, "Combo2").isEnabled());
    EXPECT_EQ(dialog.refund(), QStringLiteral("Money Back"));
    settings().postsite.clear();
}

class PosterPreferences : public ListingTest
{
};

TEST_F(PosterPreferences, ApplyStoresTheSettingsAndTheHiddenRows)
{
    listing_test::writeBytes(hiddenrowsfile(), "Lot Size\r\nNo Such Row\r\n");
    // A value of 1 makes the window open with Option2 checked. Choosing Option1 below has to turn
    // it back to 0.
    settings().convertusebin = 1;
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("posterprefsform"), [](QDialog& d) {
        QListWidget& list = child<QListWidget>(d, "List1");
        EXPECT_EQ(list.count(), 59);
        EXPECT_EQ(list.findItems(QStringLiteral("Lot Size"), Qt::MatchExactly).first()->checkState(), Qt::Checked);
        EXPECT_TRUE(child<QRadioButton>(d, "Option2").isChecked());
        list.findItems(QStringLiteral("Reserve Price"), Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        child<QCheckBox>(d, "Check1").setChecked(true);
        child<QCheckBox>(d, "Check7").setChecked(true);
        child<QLineEdit>(d, "Text1").setText(QStringLiteral("1234567"));
        child<QRadioButton>(d, "Option1").setChecked(true);
        child<QPushButton>(d, "Command1").click();
        return d.result();
    });
    showposterprefsform();
    EXPECT_EQ(settings().manualcategory, 1);
    EXPECT_EQ(settings().postsite, QStringLiteral("UK"));
    EXPECT_EQ(settings().originzip, QStringLiteral("12345")) << "the box takes five characters";
    EXPECT_EQ(settings().convertusebin, 0);
    // The ticks have changed, so the file is written anew from the list: Reserve Price comes first
    // although Lot Size was there before it, and the row the list does not know is gone.
    EXPECT_EQ(listing_test::readBytes(hiddenrowsfile()), QByteArray("Reserve Price\r\nLot Size\r\n"));
    const QStringList config = QString::fromUtf8(listing_test::readBytes(appFile(QStringLiteral("Config/config.cfg")))).split(QStringLiteral("\r\n"));
    ASSERT_GT(config.size(), 130);
    EXPECT_EQ(config[103], QStringLiteral("1")) << "line 104";
    EXPECT_EQ(config[129], QStringLiteral("UK")) << "line 130";
}

TEST_F(PosterPreferences, UnhidingAskedAndCancelledKeepsTheFileAndTheSiteChoiceUnloadsTheCategoryTree)
{
    listing_test::writeBytes(hiddenrowsfile(), "Lot Size\r\n");
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("posterprefsform"), [&host](QDialog& d) {
        QListWidget& list = child<QListWidget>(d, "List1");
        QListWidgetItem* lot = list.findItems(QStringLiteral("Lot Size"), Qt::MatchExactly).first();
        // Queued from inside the script, because the question comes up while the preferences
        // window is still open. The No and Yes answers are added one at a time, just before the
        // click that needs them.
        host.expectMessage("Confirm Un-hide All", "Un-hide all rows ?", MsgResult::No);
        child<QPushButton>(d, "Command3").click();
        EXPECT_EQ(lot->checkState(), Qt::Checked);
        host.expectMessage("Confirm Un-hide All", "Un-hide all rows ?", MsgResult::Yes);
        child<QPushButton>(d, "Command3").click();
        EXPECT_EQ(lot->checkState(), Qt::Unchecked);
        child<QPushButton>(d, "Command2").click();
        return d.result();
    });
    showposterprefsform();
    // The rows were unticked on screen only: Command2 cancels the window, and the file keeps its
    // line.
    EXPECT_EQ(listing_test::readBytes(hiddenrowsfile()), QByteArray("Lot Size\r\n"));
    // The order counts. The first pass leaves the site as it is, which supposes that it is not UK
    // at the start, and the category window stays loaded; the second pass changes the site and
    // unloads it.
    for (const bool uk : {false, true}) {
        SCOPED_TRACE(uk);
        loadcatselectorform();
        host.expectDialog(QStringLiteral("posterprefsform"), [uk](QDialog& d) {
            child<QCheckBox>(d, "Check7").setChecked(uk);
            child<QPushButton>(d, "Command1").click();
            return d.result();
        });
        showposterprefsform();
        EXPECT_EQ(catselectorformloaded() != nullptr, !uk) << "only a change of site unloads it";
        EXPECT_EQ(listing_test::readBytes(hiddenrowsfile()), QByteArray("Lot Size\r\n"));
    }
    unloadcatselectorform();
}

TEST_F(PosterPreferences, ApplyWithTheHiddenRowsUnchangedLeavesTheirFileAsItWas)
{
    // Lines the list does not show (another version's rows, a hand edit) survive an Apply that only
    // changed a setting.
    const QByteArray before("Lot Size\r\nNo Such Row\r\n");
    // The same content as in the first preferences test, where a newly ticked row made the file
    // lose its unknown line. Here no tick changes, so the bytes have to stay the same.
    listing_test::writeBytes(hiddenrowsfile(), before);
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("posterprefsform"), [](QDialog& d) {
        child<QCheckBox>(d, "Check2").setChecked(true);
        child<QPushButton>(d, "Command1").click();
        return d.result();
    });
    showposterprefsform();
    EXPECT_EQ(settings().manualimagenames, 1);
    EXPECT_EQ(listing_test::readBytes(hiddenrowsfile()), before);
}

TEST_F(PosterPreferences, TheHiddenRowsFileHoldsTheTickedLabelsOrIsGone)
{
    ASSERT_TRUE(writehiderows({QStringLiteral("Lot Size")}));
    EXPECT_EQ(listing_test::readBytes(hiddenrowsfile()), QByteArray("Lot Size\r\n"));
    // An empty list removes the file instead of leaving an empty one, so a missing file means that
    // no row is hidden.
    ASSERT_TRUE(writehiderows({}));
    EXPECT_FALSE(QFile::exists(hiddenrowsfile()));
    EXPECT_TRUE(writehiderows({})) << "no file to remove is no failure";
}

} // namespace bm::optiondialogs_test
