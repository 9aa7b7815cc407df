/*
 * Checks how vendors are stored as fixed-length records, how a name finds its record, and how the
 * vendor window changes both the file and the inventory. The VendorFile tests call the conversion
 * and lookup functions on bytes in memory. The VendorsTest tests open a vendorform, fill its
 * fields, click its buttons and then read the vendor file or the inventory grid; a message box the
 * window shows must have been queued in a ScriptedDialogHost before the click. Expected files are
 * built from padded() or vendorrecordbytes() and compared byte for byte.
 */
#include "inventorykit.h"

#include "core/globals.h"
#include "core/windowstate.h"
#include "inventory/ui/vendorform.h"
#include "inventory/vendors.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace bm::vendors_test {

using namespace inventory_test;
using test::ScriptedDialogHost;

namespace {

// Fills the text up with blanks to a width counted in bytes, which the text must not exceed. One
// call can cover several fields: padded("1", 270) is a phone followed by empty fields, 20 + 25 +
// 25 + 200 bytes, and completes a record after a 50-byte name.
QByteArray padded(const QByteArray& text, int width)
{
    return text + QByteArray(width - static_cast<int>(text.size()), ' ');
}

class VendorsTest : public InventoryTest
{
protected:
    static QByteArray file() { return readBytes(vendorfile()); }
    // The window opened for `name`, the seller's steps done on it, then closed.
    static void withForm(const QString& name, const std::function<void(vendorform&)>& steps)
    {
        // Each call makes a new form, so it starts from the vendor file as it is at that moment.
        vendorform form;
        form.initialize(name);
        steps(form);
    }
    static void type(vendorform& form, const QString& name, const QString& phone)
    {
        form.findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(name);
        form.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(phone);
    }
    static void press(vendorform& form, const char* button)
    {
        form.findChild<QPushButton*>(QString::fromUtf8(button))->click();
    }
};

TEST(VendorFile, ARecordIsItsFiveFieldsPaddedWithBlanks)
{
    const VendorRecord acme{"Acme", "555-1234", "AC-9", "Jo", "1 Main St"};
    // 50 + 20 + 25 + 25 + 200 bytes make a record of 320. A file is such records one after
    // another, with nothing before or between them.
    const QByteArray expected = padded("Acme", 50) + padded("555-1234", 20) + padded("AC-9", 25) + padded("Jo", 25)
                                + padded("1 Main St", 200);
    EXPECT_EQ(vendorrecordbytes(acme), expected);
    const VendorRecord back = parsevendorrecord(expected);
    EXPECT_EQ(back.name, acme.name);
    EXPECT_EQ(back.address, acme.address);
    EXPECT_EQ(vendorfilebytes({acme, acme}), expected + expected);
}

TEST(VendorFile, FieldsHoldACharacterAByteInTheLatinAlphabetsAndRefuseLongerTexts)
{
    // 50 accented letters fill the 50 bytes of a name, as the earlier versions' files held them.
    const QString letters(50, QChar(0xE9));
    // In UTF-8 the 50 letters would take 100 bytes and not fit; at one byte each they fill the
    // name with no blank left, and the reader must stop at the field's end.
    const QByteArray record = vendorrecordbytes({letters, QStringLiteral("Zoë"), {}, {}, QString(200, 'x')});
    ASSERT_EQ(record.size(), kVendorRecordLength);
    EXPECT_EQ(record.left(50), QByteArray(50, '\xe9'));
    EXPECT_EQ(parsevendorrecord(record).name, letters);
    EXPECT_EQ(parsevendorrecord(record).phone, QStringLiteral("Zoë"));
    // A text longer than its field is never written cut.
    EXPECT_THROW(vendorrecordbytes({QStringLiteral("Acme"), {}, {}, {}, QString(201, 'x')}), std::length_error);
    // These 20 characters are outside the one-byte alphabet and take 3 bytes each in UTF-8, 60 in
    // all, so even a name of few characters can be too long for 50 bytes.
    EXPECT_THROW(vendorrecordbytes({QString(20, QChar(0x65E5)), {}, {}, {}, {}}), std::length_error);
    // A name is looked up by the start its field holds.
    EXPECT_EQ(vendorname(QString(60, QLatin1Char('a'))), QString(50, QLatin1Char('a')));
}

TEST(VendorFile, ReadsNamesTrimmedAndCutAtANulAndAHalfRecordAtTheEnd)
{
    QByteArray nul = vendorrecordbytes({"Zeta", {}, {}, {}, {}});
    // The NUL at 4 comes right after "Zeta" and ends the name; the blanks and this second NUL
    // behind it must not show up in it.
    nul[10] = '\0';
    nul[4] = '\0';
    const QByteArray spaced = padded("  Beta", 320);
    // 200 of 320 bytes are more than half a record and count as one; the 100 bytes tried at the
    // end are less and are dropped.
    const QByteArray tail = padded("Tail", 200);
    const std::vector<VendorRecord> vendors = parsevendorfile(nul + spaced + tail);
    ASSERT_EQ(vendors.size(), 3u);
    EXPECT_EQ(vendors[0].name, QStringLiteral("Zeta"));
    EXPECT_EQ(vendors[1].name, QStringLiteral("Beta"));
    EXPECT_EQ(vendors[2].name, QStringLiteral("Tail"));
    EXPECT_EQ(parsevendorfile(nul + padded("x", 100)).size(), 1u) << "less than half a record is none";
}

TEST(VendorFile, NamesAreOneVendorByTheirStoredFieldWithLetterCaseCounting)
{
    const std::vector<VendorRecord> vendors{{"Acme", "1", {}, {}, {}}, {"ACME", "2", {}, {}, {}},
                                            {"Acme", "3", {}, {}, {}}};
    EXPECT_EQ(findvendor(vendors, "ACME"), 1);
    EXPECT_EQ(findvendor(vendors, "Acme  "), 0);
    // With true the search gives the last record of the name, index 2, instead of the first, index
    // 0. Blanks before or after the name do not count.
    EXPECT_EQ(findvendor(vendors, " Acme", true), 2);
    EXPECT_EQ(findvendor(vendors, "acme"), -1);
    EXPECT_EQ(findvendor(vendors, ""), -1) << "an empty name is no vendor";
    EXPECT_EQ(findvendor({{"", {}, {}, {}, {}}}, "  "), -1);
}

// The previous version wrote a name in UTF-8, cut before the first character past the field's 50
// bytes: the whole name typed again, which now fits, is that vendor, not a second one.
TEST(VendorFile, ANameThePreviousVersionCutAtTheFieldsBytesIsFoundByTheWholeName)
{
    // The 47 characters fit the field at one byte each, but in UTF-8 the first 44, with 6 two-byte
    // letters among them, already take 50 bytes. The next "ö" would end at byte 52.
    const QString whole = QStringLiteral("Großhändler für Bürobedarf Müller & Söhne, Köln");
    ASSERT_EQ(whole.size(), 47);
    const QByteArray cut = whole.left(44).toUtf8();   // 50 bytes: the "ö" of "Köln" did not fit
    ASSERT_EQ(cut.size(), 50);
    const std::vector<VendorRecord> vendors = parsevendorfile(padded("Acme", 50) + padded("1", 270) + cut + padded("2", 270));
    EXPECT_EQ(findvendor(vendors, whole), 1);
    EXPECT_EQ(findvendor(vendors, whole.left(44)), 1) << "the name as the list shows it";
    // This name is also a start of the stored text, but at 38 bytes it fits the field whole, so a
    // cut cannot explain the difference.
    EXPECT_EQ(findvendor(vendors, QStringLiteral("Großhändler für Bürobedarf Müller")), -1) << "another name";
}

TEST_F(VendorsTest, UpdateAddsAVendorAfterAskingAndThenWritesOverIt)
{
    ASSERT_FALSE(QFile::exists(vendorfile()));
    {
        ScriptedDialogHost host;
        // The two questions are answered in the order given: No to the first click, Yes to the
        // second. Both show the name without the blanks typed around it.
        host.expectMessage("Confirm Add Vendor", "Add Vendor \"Acme\" ?", MsgResult::No);
        host.expectMessage("Confirm Add Vendor", "Add Vendor \"Acme\" ?", MsgResult::Yes);
        withForm(QString(), [](vendorform& form) {
            EXPECT_TRUE(form.listednames().isEmpty());
            type(form, QStringLiteral("  Acme  "), QStringLiteral("555"));
            press(form, "Command1");
            EXPECT_FALSE(QFile::exists(vendorfile())) << "No adds nothing";
            press(form, "Command1");
            EXPECT_EQ(form.listednames(), QStringList({"Acme"}));
        });
    }
    EXPECT_EQ(file(), vendorrecordbytes({"Acme", "555", {}, {}, {}}));
    {
        ScriptedDialogHost host; // an existing vendor is written over without a question
        withForm(QStringLiteral("Acme"), [](vendorform& form) {
            EXPECT_EQ(form.shown().phone, QStringLiteral("555"));
            // Only the contact is changed, so the phone in the file afterwards comes from what
            // initialize() put into the window.
            form.findChild<QLineEdit*>(QStringLiteral("Text4"))->setText(QStringLiteral("Jo"));
            press(form, "Command1");
        });
    }
    EXPECT_EQ(file(), vendorrecordbytes({"Acme", "555", {}, "Jo", {}}));
}

TEST_F(VendorsTest, ABlankNameIsRefusedAndWritesNothing)
{
    // A selected item with a vendor of its own, in the shown inventory: were the blank name taken,
    // this cell could lose "Old".
    addItem(inventorygrid(), {{invcol::Item, "Lamp"}, {invcol::Vendor, "Old"}});
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    inventorygrid().setSelectedRows({1});
    ScriptedDialogHost host;
    host.expectMessage("Vendor Name Missing", "Enter the Vendor Name", MsgResult::Ok);
    withForm(QString(), [](vendorform& form) {
        type(form, QStringLiteral("   "), QStringLiteral("555"));
        press(form, "Command1");
    });
    EXPECT_FALSE(QFile::exists(vendorfile()));
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::Vendor), QStringLiteral("Old"));
}

TEST_F(VendorsTest, ATextLongerThanItsFieldIsRefusedAndWritesNothing)
{
    ScriptedDialogHost host;
    // Each of these characters takes 3 bytes, so 66 of them, 198 bytes, are the most that fit in
    // 200; all 70 would need 210.
    host.expectMessage("Vendor Entry Too Long", test::containing(QStringLiteral("address is longer than the vendor file keeps (66 of its 70 characters)")),
                       MsgResult::Ok);
    withForm(QString(), [](vendorform& form) {
        type(form, QStringLiteral("Acme"), QStringLiteral("555"));
        form.findChild<QPlainTextEdit*>(QStringLiteral("Text5"))->setPlainText(QString(70, QChar(0x65E5)));
        press(form, "Command1");
    });
    EXPECT_FALSE(QFile::exists(vendorfile()));
}

TEST_F(VendorsTest, UpdateNamesTheVendorInTheSelectedItemsOnlyWhileTheInventoryIsShown)
{
    Grid& inv = inventorygrid();
    for (const char* title : {"Lamp", "Vase", "Clock"})
        addItem(inv, {{invcol::Item, title}, {invcol::Type, "Regular"}});
    savevendors({{"Acme", "555", {}, {}, {}}});
    inv.setSelectedRows({1, 3});
    ScriptedDialogHost host;
    withForm(QStringLiteral("Acme"), [](vendorform& form) { press(form, "Command1"); });
    EXPECT_EQ(invcell(inv, 1, invcol::Vendor), QString()) << "the inventory is not shown";
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    withForm(QStringLiteral("Acme"), [](vendorform& form) { press(form, "Command1"); });
    EXPECT_EQ(invcell(inv, 1, invcol::Vendor), QStringLiteral("Acme"));
    EXPECT_EQ(invcell(inv, 1, invcol::VendorPhone), QStringLiteral("555"));
    EXPECT_EQ(invcell(inv, 2, invcol::Vendor), QString());
    EXPECT_EQ(invcell(inv, 3, invcol::Vendor), QStringLiteral("Acme"));
    ASSERT_TRUE(loadinventorygrid());
    EXPECT_EQ(invcell(inventorygrid(), 3, invcol::VendorPhone), QStringLiteral("555")) << "saved";
}

TEST_F(VendorsTest, ChoosingAListedVendorShowsItAndDeleteRemovesEveryRecordOfTheName)
{
    // Written by an earlier version: a name with blanks before it, and a name twice.
    writeBytes(vendorfile(), padded("  Beta", 50) + padded("1", 270) + vendorrecordbytes({"Acme", "2", {}, {}, {}})
                                 + vendorrecordbytes({"Acme", "3", {}, {}, {}}));
    ScriptedDialogHost host;
    host.expectMessage("Confirm Delete Vendor", "Delete Vendor \"Acme\" ?", MsgResult::Yes);
    withForm(QString(), [](vendorform& form) {
        EXPECT_EQ(form.listednames(), QStringList({"Beta", "Acme", "Acme"}));
        auto* combo = form.findChild<QComboBox*>(QStringLiteral("Combo1"));
        combo->setCurrentIndex(0);
        // setCurrentIndex() does not send activated(), which Qt keeps for a choice by the user, so
        // the test sends it. Below, the handler is called directly instead.
        Q_EMIT combo->activated(0);
        EXPECT_EQ(form.shown().phone, QStringLiteral("1")) << "the listed name finds its vendor";
        combo->setCurrentIndex(1);
        form.Combo1_Click();
        EXPECT_EQ(form.shown().phone, QStringLiteral("2")) << "the first of the name";
        // The one question covers both Acme records in the file, while the open window's list
        // loses one entry.
        press(form, "Command3");
        EXPECT_EQ(form.listednames(), QStringList({"Beta", "Acme"})) << "one entry leaves the list";
        EXPECT_EQ(form.shown().name, QString());
    });
    // Beta's record keeps the two blanks before its name, though the list showed it trimmed.
    EXPECT_EQ(file(), padded("  Beta", 50) + padded("1", 270));
    withForm(QStringLiteral("Acme"), [](vendorform& form) {
        EXPECT_EQ(form.shown().phone, QString()) << "no vendor of that name: the fields stay empty";
    });
}

TEST_F(VendorsTest, ANameAnEarlierVersionWroteIn8BitTextIsShownFoundAndWrittenBackWhole)
{
    // "Müller" and "Café" in the Windows code page of earlier versions, not UTF-8.
    writeBytes(vendorfile(), padded("M\xFCller", 50) + padded("1", 270) + padded("Caf\xE9", 50) + padded("2", 270));
    ScriptedDialogHost host;
    withForm(QString(), [](vendorform& form) {
        EXPECT_EQ(form.listednames(), QStringList({"Müller", "Café"}));
        auto* combo = form.findChild<QComboBox*>(QStringLiteral("Combo1"));
        combo->setCurrentIndex(1);
        form.Combo1_Click();
        EXPECT_EQ(form.shown().phone, QStringLiteral("2"));
        // Changing the second record rewrites the file, which makes the first record the test of
        // what happens to bytes that are not valid UTF-8 and were not edited.
        form.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("22"));
        press(form, "Command1");   // the same vendor, written over without a question
    });
    const std::vector<VendorRecord> vendors = parsevendorfile(file());
    ASSERT_EQ(vendors.size(), 2u);
    EXPECT_EQ(vendors[0].name, QStringLiteral("Müller"));
    EXPECT_EQ(file().left(50), padded("M\xFCller", 50)) << "a record not written over keeps its bytes";
    EXPECT_EQ(vendors[1].name, QStringLiteral("Café"));
    EXPECT_EQ(vendors[1].phone, QStringLiteral("22"));
}

} // namespace

} // namespace bm::vendors_test
