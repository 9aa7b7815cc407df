/*
 * Drives the listing poster's option dialogs with simulated clicks and keys, then checks what they
 * leave in the grid. For the rows tested here, column 1 carries the readable text and column 2 the
 * request fragment or number behind it. throughDialog scripts the work on a dialog before clicking
 * the row that opens it, and the tests read the cells once it has closed. One test sends a filled
 * listing through its file and reopens the dialogs on the result; the other follows the shipping
 * calculator and the settings file that carries a ZIP code to its next opening.
 */
#include "posterwindow.h"

#include "listing/postfile.h"
#include "listing/postertable.h"
#include "listing/storecategories.h"

#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include "listing/shipcalc.h"

namespace bm::optionroundtrip_test {

using test::ScriptedDialogHost;

template <typename T>
T& child(QWidget& dialog, const char* name)
{
    // The search goes down through nested children and needs both the object name and the type to
    // match, so a control that changed its class is reported as missing too.
    T* found = dialog.findChild<T*>(QLatin1String(name));
    // ASSERT macros work only in functions returning void; this one returns a reference, so a
    // missing control is reported by throwing.
    if (!found)
        throw std::runtime_error(std::string("no control ") + name);
    return *found;
}

// The poster's option dialogs worked with the mouse and the keys, the listing saved to its file and
// loaded back, and the dialogs opened again on what the file gave back.
class OptionRoundTrip : public listing_test::PosterWithDialogsTest
{
protected:
    // Opens a row's dialog with a click on its cell and lets `work` act on the dialog, shown.
    void throughDialog(int row, const char* dialog, const std::function<void(QDialog&)>& work, bool rightClick = false)
    {
        // The host and its expectation must exist before the click below, because that click is
        // what brings the dialog up.
        ScriptedDialogHost host;
        host.expectDialog(QLatin1String(dialog), [&](QDialog& d) {
            d.show();
            // EXPECT rather than ASSERT, since this lambda returns a value.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            work(d);
            // The result is read after `work` has run, so `work` has to end by clicking the button
            // that closes the dialog; that button decides the outcome.
            return d.result();
        });
        if (rightClick) {
            // visualRect gives viewport coordinates, so the row is scrolled into view first and
            // the click goes to the viewport, not to the grid widget itself.
            grid().scrollTo(postgrid().index(row, 1));
            QTest::mouseClick(grid().viewport(), Qt::RightButton, {},
                              grid().visualRect(postgrid().index(row, 1)).center());
        } else {
            clickCell(row);
        }
        // Pending reaches zero once the scripted dialog has been handled. On a timeout the ASSERT
        // leaves only this helper, and the calling test carries on with its next statement.
        ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
    }
    static void typeIn(QWidget& box, const QString& text)
    {
        box.setFocus();
        QTest::keyClicks(&box, text);
    }
    static void click(QWidget& button) { QTest::mouseClick(&button, Qt::LeftButton); }
    // A click on a check box's own square.
    static void tick(QCheckBox& box) { QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2)); }
};

// Mixes line breaks, a tab, quotes, markup, separators, backslashes and non-ASCII letters, so a
// save or load that drops or wrongly escapes one of them changes the text.
const QString kPolicy = QStringLiteral("Returns within 14 days.\nNo \"used\" items & <b>bold</b>\ta|pipe ;=,\n"
                                       "\u00dcmlaut \u263a \\ back\\slash");
// Holds &, = and %, which have a meaning of their own inside a request fragment, and must still
// come back as typed.
const QString kSerial = QStringLiteral("A&B=C|100% \u263a");

TEST_F(OptionRoundTrip, TheOptionsOfAListingComeBackFromItsFileAndOpenTheirDialogsAsTheyWere)
{
    // The file name matches the last part of the category path set below. Maker carries a list of
    // choices and shows up as a combo box; Serial has none and shows up as a line edit.
    listing_test::writeTable(appFile(QStringLiteral("Post/Item Specifics/Film Cameras.dat")),
                             {{"head"},
                              {"Maker", "attr_maker", "", "Leica", "10", "Nikon", "20", ""},
                              {},
                              {},
                              {},
                              {},
                              {},
                              {},
                              {},
                              {"Serial", "attr_t_serial"}});
    // The order matters: the second name is picked later, and its position, counted from 1, is
    // what column 2 must hold.
    ASSERT_TRUE(writestorecategories({QStringLiteral("Pottery"), QStringLiteral("Tom & Jerry's <Toys> | Games"),
                                      QStringLiteral("Caf\u00e9")}));
    typeInto(postrow::Title, QStringLiteral("Nikon F2 body"));
    typeInto(postrow::Quantity, QStringLiteral("3"));
    postgrid().setTextMatrix(postrow::Category, 1, QStringLiteral("Cameras & Photo\\Film Cameras"));
    postgrid().setTextMatrix(postrow::Category, 2, QStringLiteral("15230"));

    throughDialog(postrow::AdvancedShipping, "advancedshippingform", [](QDialog& d) {
        auto& first = child<QLineEdit>(d, "Text1");
        typeIn(first, QStringLiteral("$4.5"));
        EXPECT_EQ(first.text(), QStringLiteral("4.5")) << "the dollar sign goes as it is typed";
        // Tab takes the focus out of the box, and only then is the amount padded: 4.5 becomes
        // 4.50.
        QTest::keyClick(&first, Qt::Key_Tab);
        EXPECT_EQ(first.text(), QStringLiteral("4.50"));
        typeIn(child<QLineEdit>(d, "Text2"), QStringLiteral("1.25"));
        auto& service = child<QComboBox>(d, "Combo1");
        service.setFocus();
        for (int i = 0; i < 6; ++i) // from "USPS Priority Mail" down to "Other (see description)"
            QTest::keyClick(&service, Qt::Key_Down);
        EXPECT_EQ(service.currentText(), QStringLiteral("Other (see description)"));
        typeIn(child<QLineEdit>(d, "Text3"), QStringLiteral("12"));
        typeIn(child<QLineEdit>(d, "Text4"), QStringLiteral("3"));
        tick(child<QCheckBox>(d, "Check10"));
        tick(child<QCheckBox>(d, "Check3"));
        // Check1 is never clicked here; ticking the other boxes is what clears it.
        EXPECT_FALSE(child<QCheckBox>(d, "Check1").isChecked()) << "a region unticks Worldwide";
        click(child<QPushButton>(d, "Command1"));
    });
    // The typed amounts appear with two decimals, so 12 becomes 12.00 and 3 becomes 3.00, and
    // ShipToLocation is repeated once for each of the two ticked regions. The same string is
    // expected again after the reload.
    const QString shipping = QStringLiteral(
        "&ShippingCostsSpecified=1&ShippingMethod1=14&ShippingAndHandling1=4.50&AdditionalShippingAndHandl=1.25"
        "&IntlShippingMethod1=50005&IntlShippingAndHandling1=12.00&IntlAdditionalShippingAndHandling1=3.00"
        "&IntlShippingService1ShipToLocation=COUNTRY_CAN&IntlShippingService1ShipToLocation=COUNTRY_JPN");
    EXPECT_EQ(cell(postrow::AdvancedShipping, 2), shipping);

    throughDialog(postrow::ReturnPolicy, "returnpolicyform", [](QDialog& d) {
        auto& refund = child<QComboBox>(d, "Combo2");
        refund.setFocus();
        QTest::keyClick(&refund, Qt::Key_Home);
        EXPECT_EQ(refund.currentText(), QStringLiteral("Exchange"));
        auto& text = child<QPlainTextEdit>(d, "Text1");
        text.setFocus();
        text.insertPlainText(kPolicy); // pasted: no key types a tab into the box
        click(child<QPushButton>(d, "Command1"));
    });
    // The codes go to column 2 and the free text to column 1, so the policy text never enters the
    // fragment.
    EXPECT_EQ(cell(postrow::ReturnPolicy, 2), QStringLiteral("&attr2135_3803=32040&attr2135_3804=32032&attr2135_3805=32038"));
    EXPECT_EQ(cell(postrow::ReturnPolicy), kPolicy);

    // One Down moves to the second category written above, and Return accepts it.
    pickFromList(postrow::StoreCategory, [](QListWidget& list) {
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Return);
    });
    EXPECT_EQ(cell(postrow::StoreCategory), QStringLiteral("Tom & Jerry's <Toys> | Games"));
    EXPECT_EQ(cell(postrow::StoreCategory, 2), QStringLiteral("2"));

    // The right button on the category row opens this dialog, but its result lands in the separate
    // ItemSpecifics row.
    throughDialog(
        postrow::Category, "ItemSpecificsForm",
        [](QDialog& d) {
            auto& maker = child<QComboBox>(d, "Combo1_0");
            maker.setFocus();
            QTest::keyClick(&maker, Qt::Key_Down);
            auto& serial = child<QLineEdit>(d, "Text1");
            serial.setFocus();
            serial.insert(kSerial); // pasted: no key types the smiley
            click(child<QPushButton>(d, "Command1"));
        },
        true);
    // Only the start is checked here; the whole value is kept to compare with what the reopened
    // dialog writes.
    const QString specifics = cell(postrow::ItemSpecifics, 2);
    EXPECT_TRUE(specifics.startsWith(QStringLiteral("&attr_maker="))) << specifics.toStdString();

    // Saved and loaded back into an empty poster: every cell as it was.
    std::vector<QStringList> before;
    for (int row = 0; row < postgrid().Rows(); ++row)
        before.push_back({cell(row, 0), cell(row, 1), cell(row, 2)});
    // Taken while the grid is still filled, so that saving and loading use the same path whatever
    // the blanking below does to the cells.
    const QString path = postfilepath(postgrid());
    savepostfile(postgrid(), path);
    // Without this blanking, a load that did nothing would still pass the comparison.
    for (int row = 0; row < postgrid().Rows(); ++row) {
        postgrid().setTextMatrix(row, 1, QString());
        postgrid().setTextMatrix(row, 2, QString());
    }
    loadpostfile(path);
    for (int row = 0; row < postgrid().Rows(); ++row) {
        SCOPED_TRACE(row);
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ((QStringList{cell(row, 0), cell(row, 1), cell(row, 2)}), before[static_cast<size_t>(row)]);
    }

    // The dialogs open on what the file gave back; applied unchanged they write the same.
    throughDialog(postrow::AdvancedShipping, "advancedshippingform", [](QDialog& d) {
        EXPECT_EQ(child<QComboBox>(d, "Combo1").currentText(), QStringLiteral("Other (see description)"));
        EXPECT_EQ(child<QLineEdit>(d, "Text2").text(), QStringLiteral("1.25"));
        EXPECT_TRUE(child<QCheckBox>(d, "Check3").isChecked());
        EXPECT_TRUE(child<QCheckBox>(d, "Check10").isChecked());
        EXPECT_FALSE(child<QCheckBox>(d, "Check1").isChecked());
        click(child<QPushButton>(d, "Command1"));
    });
    EXPECT_EQ(cell(postrow::AdvancedShipping, 2), shipping);
    throughDialog(postrow::ReturnPolicy, "returnpolicyform", [](QDialog& d) {
        EXPECT_EQ(child<QPlainTextEdit>(d, "Text1").toPlainText(), kPolicy);
        // Command3 leaves the dialog without applying, so the checks below see the loaded cells
        // themselves and not a rewritten copy.
        click(child<QPushButton>(d, "Command3"));
    });
    EXPECT_EQ(cell(postrow::ReturnPolicy, 2), QStringLiteral("&attr2135_3803=32040&attr2135_3804=32032&attr2135_3805=32038"))
        << "Cancel keeps the policy";
    EXPECT_EQ(cell(postrow::ReturnPolicy), kPolicy);
    throughDialog(
        postrow::Category, "ItemSpecificsForm",
        [](QDialog& d) {
            // Leica was reached with one Down before saving, so seeing it here shows that the
            // choice was restored from the loaded fragment.
            EXPECT_EQ(child<QComboBox>(d, "Combo1_0").currentText(), QStringLiteral("Leica"));
            EXPECT_EQ(child<QLineEdit>(d, "Text1").text(), kSerial);
            click(child<QPushButton>(d, "Command1"));
        },
        true);
    EXPECT_EQ(cell(postrow::ItemSpecifics, 2), specifics);
    pickFromList(postrow::StoreCategory, [](QListWidget& list) {
        EXPECT_EQ(list.currentItem()->text(), QStringLiteral("Tom & Jerry's <Toys> | Games")) << "the row's own name is preselected";
        // Return without moving accepts the preselected entry, so name and number must stay as
        // they were.
        QTest::keyClick(&list, Qt::Key_Return);
    });
    EXPECT_EQ(cell(postrow::StoreCategory), QStringLiteral("Tom & Jerry's <Toys> | Games"));
    EXPECT_EQ(cell(postrow::StoreCategory, 2), QStringLiteral("2"));
}

TEST_F(OptionRoundTrip, TheCalculatorOpensWithTheRightButtonOnItsRowAndItsSettingsKeepTheirLines)
{
    // Gives the row terms to lose; without them the later check that it is empty would prove
    // nothing.
    postgrid().setTextMatrix(postrow::AdvancedShipping, 2, QStringLiteral("&ShippingCostsSpecified=1&ShippingMethod1=7"));
    // The seller's way: the cursor onto the row (its editor opens and is left with Escape), then
    // the right button.
    clickCell(postrow::ShippingFirst);
    QLineEdit* editor = nullptr;
    // The lambda stores the editor as it polls, and the ASSERT keeps a null pointer from reaching
    // the key click below.
    ASSERT_TRUE(test::waitFor([&] { return (editor = openEditor()) != nullptr; }, 5000));
    QTest::keyClick(editor, Qt::Key_Escape);
    throughDialog(
        postrow::ShippingFirst, "ebayshipcalcform",
        [](QDialog& d) {
            typeIn(child<QLineEdit>(d, "Text1"), QStringLiteral("2"));
            typeIn(child<QLineEdit>(d, "Text2"), QStringLiteral("8"));
            auto& zip = child<QLineEdit>(d, "Text3");
            zip.setFocus();
            // The pasted text has a line break in the middle. The box must drop it and join the
            // parts into 12345Somewhere, the form expected in both the fragment and the settings
            // file.
            QGuiApplication::clipboard()->setText(QStringLiteral("12345\r\nSomewhere"));
            QTest::keyClick(&zip, Qt::Key_V, Qt::ControlModifier);
            typeIn(child<QLineEdit>(d, "Text4"), QStringLiteral("2.5"));
            click(child<QPushButton>(d, "Command1"));
        },
        true);
    EXPECT_EQ(cell(postrow::ShippingFirst), QStringLiteral("eBay Shipping Calculator"));
    const QString fragment = cell(postrow::ShippingFirst, 2);
    EXPECT_TRUE(fragment.startsWith(QStringLiteral("&ShippingCostsSpecified=2&ActualRateShipping=1&HigherUnitWeight=2"
                                                   "&LowerUnitWeight=8&PackageSize=4&ShippingMethod1=7&OriginatingZip=12345"
                                                   "Somewhere&HandlingFee=2.50")))
        << fragment.toStdString();
    EXPECT_FALSE(fragment.contains(QLatin1Char('\n')) || fragment.contains(QLatin1Char('\r'))) << "one request line";
    EXPECT_EQ(cell(postrow::AdvancedShipping, 2), QString()) << "calculated shipping replaces the advanced terms";
    // The settings file keeps six values on six lines, so the next listing opens on the same ZIP code.
    const QByteArray saved = listing_test::readBytes(shipcalcdefaultsfile());
    // The handling fee stays as typed, 2.5, while the fragment has 2.50. Values are told apart by
    // their line, so a break kept inside the ZIP code would push the fee from the sixth line to
    // the seventh.
    EXPECT_EQ(saved, QByteArray("2\r\n8\r\nPackage/Thick Envelope\r\nUS Postal Service Priority Mail\r\n12345Somewhere\r\n"
                                "2.5\r\n\r\n\r\n\r\n"));
    // With both columns blank, the ZIP code shown next can't come from the row and has to come
    // from the settings file.
    postgrid().setTextMatrix(postrow::ShippingFirst, 2, QString());
    postgrid().setTextMatrix(postrow::ShippingFirst, 1, QString());
    QString zipShown;
    throughDialog(
        postrow::ShippingFirst, "ebayshipcalcform",
        [&](QDialog& d) {
            zipShown = child<QLineEdit>(d, "Text3").text();
            // The weight is saved as well, as 2 on the first line, yet a fresh row opens with this
            // box empty.
            EXPECT_EQ(child<QLineEdit>(d, "Text1").text(), QString());
            // Command2 closes without applying, so the row must still be empty afterwards.
            click(child<QPushButton>(d, "Command2"));
        },
        true);
    EXPECT_EQ(zipShown, QStringLiteral("12345Somewhere"));
    EXPECT_EQ(cell(postrow::ShippingFirst), QString());
}

} // namespace bm::optionroundtrip_test
