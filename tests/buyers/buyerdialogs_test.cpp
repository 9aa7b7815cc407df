/*
 * Drives the address, notes and credit card windows through scripted handlers and checks the grid
 * flags, the records read back and the raw bytes on disk. Handlers built by typeLines and
 * answerCard find the controls by name, copy out what the window showed, fill in new values and
 * press a button. Address and notes windows are opened by grid row, the card window by user ID.
 * The steps within a test build on each other, so a later window shows what an earlier one stored.
 */
#include "buyerskit.h"

#include "buyers/ui/buyerdialogs.h"
#include "buyers/buyerfiles.h"
#include "buyers/cardsecrets.h"
#include "core/recordgrids.h"
#include "support/controls.h"
#include "support/memorysecretstore.h"
#include "support/scripteddialoghost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace bm::buyerdialogs_test {
namespace {

using buyerskit::field;
using buyerskit::fileAt;
using test::control;
using test::ScriptedDialogHost;

// The shown folder holds three rows of JohnDoe and one of another buyer.
class BuyerDialogs : public ::testing::Test
{
protected:
    // Rows 1, 3 and 4 belong to JohnDoe and row 2 to janedoe. All flags start as "1", so clearing
    // shows up at once and a change to the other buyer's row does too.
    void SetUp() override
    {
        buyerskit::freshBuyerFolders();
        for (const char* userid : {"JohnDoe", "janedoe", "JohnDoe", "JohnDoe"})
            storekit::addRecord(fromgrid(), {{"UserID", userid}, {"AR", "1"}, {"UNR", "1"}, {"CCR", "1"}});
    }
    static QStringList flags(const char* key) { return storekit::columnTexts(fromgrid(), key); }
    // Builds the expected column for all four rows: the second entry stays "1" because janedoe's
    // row must not follow JohnDoe's.
    static QStringList johnDoeFlag(const char* flag) { return {flag, "1", flag, flag}; }
};

// The multi-line window answered: its text replaced by `text` and Apply pressed (or Close).
std::function<int(QDialog&)> typeLines(const QString& text, bool apply = true, QString* shown = nullptr)
{
    // The handler runs later, inside the edit call, so text and apply are captured by value. The
    // shown pointer is copied as well, but the string it points to must still exist when the
    // window opens. It is filled before the text is replaced, so it holds what the window started
    // with.
    return [text, apply, shown](QDialog& d) {
        auto& box = control<QPlainTextEdit>(d, "Text1");
        if (shown)
            *shown = box.toPlainText();
        box.setPlainText(text);
        control<QPushButton>(d, apply ? "Command1" : "Command2").click();
        return d.result();
    };
}

// Any row of the buyer may open the window, here 1, 3 and 4, and the flag is then set or cleared
// on all three of that buyer's rows. An empty address still clears the flag although nothing is
// written to the file.
TEST_F(BuyerDialogs, TheAddressWindowStoresWhatIsAppliedAndSetsTheFlagOnTheBuyersRows)
{
    ScriptedDialogHost host;
    // A starting value that is not empty makes the later comparison with an empty string prove
    // that the handler ran.
    QString shown = QStringLiteral("not shown");
    host.expectDialog("multientryform", [&shown](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Address for : JohnDoe"));
        EXPECT_EQ(control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Edit Address"));
        EXPECT_EQ(control<QPlainTextEdit>(d, "Text1").document()->defaultTextOption().alignment(), Qt::AlignHCenter);
        // typeLines only builds a handler; the trailing (d) runs it at once on this window, after
        // the checks on title and alignment.
        return typeLines(QString(), true, &shown)(d);
    });
    editaddress(1);
    EXPECT_EQ(shown, QString());
    EXPECT_EQ(fileAt("AddressInfo/jo.dat"), QByteArray()) << "an empty address of a buyer without one writes nothing";
    EXPECT_EQ(flags("AR"), johnDoeFlag(""));

    host.expectDialog("multientryform", typeLines(QStringLiteral("John Doe\n1 Main St\n")));
    editaddress(3);
    // The trailing line break is dropped and the inner one is stored as CR LF. The window shows it
    // as a plain line feed again when it is next opened.
    EXPECT_EQ(searchaddress(QStringLiteral("JohnDoe")).record.address, QStringLiteral("John Doe\r\n1 Main St"));
    EXPECT_EQ(fileAt("AddressInfo/J_name.idx").size(), kNameIndexRecordLength);
    EXPECT_EQ(flags("AR"), johnDoeFlag("1"));

    // The address deleted: the stored one becomes blank and the flag goes.
    host.expectDialog("multientryform", typeLines(QString(), true, &shown));
    editaddress(4);
    EXPECT_EQ(shown, QStringLiteral("John Doe\n1 Main St"));
    // Deleting an address keeps the record with its user ID and blanks only the address field.
    EXPECT_EQ(fileAt("AddressInfo/jo.dat"), field("JohnDoe", kUserIdWidth) + field("", kAddressWidth));
    EXPECT_EQ(flags("AR"), johnDoeFlag(""));

    // Closed without Apply: nothing changes.
    host.expectDialog("multientryform", typeLines(QStringLiteral("Someone Else\n9 Far Rd"), false));
    editaddress(1);
    EXPECT_EQ(searchaddress(QStringLiteral("JohnDoe")).record.address, QString());
}

// The limit applies to the stored bytes, not to the letters typed. The name line takes 8 letters
// plus CR LF, 10 bytes in all, which leaves 95 of the 105 for the second line.
TEST_F(BuyerDialogs, AnAddressLongerThanItsRecordIsStoredCutAndTheSellerIsTold)
{
    const QString longAddress = QStringLiteral("John Doe\n") + QString(110, QLatin1Char('a'));
    ScriptedDialogHost host;
    host.expectDialog("multientryform", typeLines(longAddress));
    host.expectMessage("Address Exceeds 105 Characters", "Address Too Long. Trimmed to 105 Characters", MsgResult::Ok);
    editaddress(1);
    EXPECT_EQ(searchaddress(QStringLiteral("JohnDoe")).record.address,
              QStringLiteral("John Doe\r\n") + QString(kAddressWidth - 10, QLatin1Char('a')));

    // Letters of three bytes each: the field holds 31 of them after the name line, and says so.
    host.expectDialog("multientryform", typeLines(QStringLiteral("John Doe\n") + QString(40, QChar(0x65E5))));
    // 95 bytes hold 31 letters of three bytes, and the 2 left over stay unused because no letter
    // is cut in half. The message counts characters: 10 for the name line plus 31 makes 41.
    host.expectMessage("Address Exceeds 105 Characters", "Address Too Long. Trimmed to 41 Characters", MsgResult::Ok);
    editaddress(1);
    EXPECT_EQ(searchaddress(QStringLiteral("JohnDoe")).record.address, QStringLiteral("John Doe\r\n") + QString(31, QChar(0x65E5)));
}

// Text that differs from the stored notes only by a blank at its end counts as unchanged, so the
// file keeps its NUL bytes. The flag is brought into line whether or not anything was written.
TEST_F(BuyerDialogs, TheNotesWindowWritesOnlyAChangeAndSetsTheFlagEitherWay)
{
    // Written by an earlier copy, NULs after the text: a rewrite would fill the field with blanks.
    const QByteArray stored = field("JohnDoe", kUserIdWidth) + "pays late" + QByteArray(kNotesWidth - 9, '\0');
    storekit::writeBytes(buyerskit::appFile(QStringLiteral("UserNotes/jo.dat")), stored);
    // Only row 1 loses its flag here; the check after the first window expects it back.
    fromgrid().setText(1, QStringLiteral("UNR"), QString());

    ScriptedDialogHost host;
    QString shown;
    host.expectDialog("multientryform", [&shown](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Notes : JohnDoe"));
        EXPECT_EQ(control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Edit Notes"));
        EXPECT_EQ(control<QPlainTextEdit>(d, "Text1").document()->defaultTextOption().alignment(), Qt::AlignLeft);
        return typeLines(QStringLiteral("pays late "), true, &shown)(d);
    });
    editusernotes(1);
    EXPECT_EQ(shown, QStringLiteral("pays late"));
    EXPECT_EQ(fileAt("UserNotes/jo.dat"), stored);
    EXPECT_EQ(flags("UNR"), johnDoeFlag("1"));

    // Emptying the notes is a real change: the stored text goes, and with it the flag on all three
    // rows.
    host.expectDialog("multientryform", typeLines(QString()));
    editusernotes(1);
    EXPECT_EQ(usernotesmagic(QStringLiteral("JohnDoe"), QString(), false), QString());
    EXPECT_EQ(flags("UNR"), johnDoeFlag(""));
}

// The card window answered: the fields as given (nullptr leaves one as shown), then `button`.
struct CardAnswer {
    // A null pointer and an empty string differ: nullptr leaves the number as shown, "" deletes
    // it.
    const char* number = nullptr;
    const char* expires = nullptr;
    const char* type = nullptr;
    const char* misc = nullptr;
    const char* button = "Command1";
};
// Copies the fields before touching them, so shown holds the window's opening state. The checks on
// title, masking and list size run each time a card window is answered. The caller's record must
// outlive the edit call, as only its address is captured.
std::function<int(QDialog&)> answerCard(CardAnswer answer, CreditCardRecord* shown = nullptr)
{
    return [answer, shown](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Credit Card Info"));
        auto& number = control<QLineEdit>(d, "Text1");
        EXPECT_EQ(number.echoMode(), QLineEdit::Password) << "the number stays dots until Show is ticked";
        EXPECT_EQ(number.maxLength(), kCardNumberWidth);
        auto& type = control<QComboBox>(d, "Combo1");
        EXPECT_EQ(type.count(), 4);
        if (shown)
            *shown = {control<QLabel>(d, "Label2").text(), number.text(), control<QLineEdit>(d, "Text2").text(),
                      type.currentText(), control<QLineEdit>(d, "Text3").text()};
        if (answer.number)
            number.setText(QString::fromUtf8(answer.number));
        if (answer.expires)
            control<QLineEdit>(d, "Text2").setText(QString::fromUtf8(answer.expires));
        if (answer.type)
            type.setEditText(QString::fromUtf8(answer.type));
        if (answer.misc)
            control<QLineEdit>(d, "Text3").setText(QString::fromUtf8(answer.misc));
        // Ticked after the opening state was checked, so the same pass covers both the masked and
        // the readable number.
        control<QCheckBox>(d, "Check1").click();
        EXPECT_EQ(number.echoMode(), QLineEdit::Normal);
        control<QPushButton>(d, answer.button).click();
        return d.result();
    };
}

// Four windows in a row work on one card: store, change, cancel, erase. The blanks around "
// JohnDoe " are trimmed before the lookup, as the window's label and the stored record show the
// bare ID.
TEST_F(BuyerDialogs, TheCardWindowStoresAChangedCardAndErasesOneWhoseNumberIsDeleted)
{
    ScriptedDialogHost host;
    CreditCardRecord shown;
    // A typed card type that is not in the list is stored as typed.
    host.expectDialog("ccform", answerCard({"4111 1111 1111 1111", "12/27", "Diners Club", "call first"}, &shown));
    editcreditcard(QStringLiteral(" JohnDoe "));
    EXPECT_EQ(shown, (CreditCardRecord{QStringLiteral("JohnDoe"), QString(), QString(), QString(), QString()}));
    // The flag is true even after a card has been stored, so it does not tell a saved card from a
    // cancelled window.
    EXPECT_TRUE(g().dialogcancelled) << "the window going is a cancel to whoever waits on the flag";
    const CardLookup stored = readcreditcard(QStringLiteral("JohnDoe"));
    EXPECT_EQ(stored.card, (CreditCardRecord{QStringLiteral("JohnDoe"), QStringLiteral("4111 1111 1111 1111"),
                                             QStringLiteral("12/27"), QStringLiteral("Diners Club"),
                                             QStringLiteral("call first")}));
    EXPECT_EQ(flags("CCR"), johnDoeFlag("1"));

    // Only the misc text changed: the card is written again with it.
    host.expectDialog("ccform", answerCard({nullptr, nullptr, nullptr, "call after 6pm"}, &shown));
    editcreditcard(QStringLiteral("JohnDoe"));
    EXPECT_EQ(shown.cardnumber, QStringLiteral("4111 1111 1111 1111")) << "the window shows the number the store keeps";
    EXPECT_EQ(readcreditcard(QStringLiteral("JohnDoe")).card.misc, QStringLiteral("call after 6pm"));
    // The file is still one record long after the second write, so the changed card replaced the
    // old record and was not appended.
    EXPECT_EQ(fileAt("CreditCardData/jo.dat").size(), kCreditCardRecordLength);

    // Cancel changes nothing.
    host.expectDialog("ccform", answerCard({"", nullptr, nullptr, nullptr, "Command2"}));
    editcreditcard(QStringLiteral("JohnDoe"));
    EXPECT_EQ(readcreditcard(QStringLiteral("JohnDoe")).card.cardnumber, QStringLiteral("4111 1111 1111 1111"));

    // The number deleted: the record becomes NUL bytes, the secret goes, the flag goes.
    host.expectDialog("ccform", answerCard({""}));
    editcreditcard(QStringLiteral("JohnDoe"));
    // The file keeps its length when a card is erased. The user ID is overwritten too, unlike a
    // deleted address, whose record keeps its ID.
    EXPECT_EQ(fileAt("CreditCardData/jo.dat"), QByteArray(kCreditCardRecordLength, '\0'));
    EXPECT_TRUE(test::memorySecrets().values().isEmpty());
    EXPECT_EQ(flags("CCR"), johnDoeFlag(""));
}

// No card window is queued, only the error box: editing must stop before the window opens. An
// unknown number shown as empty would look like a deleted one when applied, and the card would be
// erased.
TEST_F(BuyerDialogs, ACardTheSecretStoreCannotTellIsNotEdited)
{
    // Stored while the memory store is still installed, because the silent store below refuses
    // every write.
    creditcardmagic(QStringLiteral("JohnDoe"),
                    {QStringLiteral("JohnDoe"), QStringLiteral("4111111111111111"), QString(), QStringLiteral("Visa"), QString()},
                    false);
    class SilentStore final : public SecretStore
    {
    public:
        std::optional<QString> read(const QString&) override { return std::nullopt; }
        bool write(const QString&, const QString&) override { return false; }
        bool remove(const QString&) override { return false; }
        Lookup lookup(const QString&) override { return {Found::NoAnswer, {}}; }
    } silent;
    installSecretStore(&silent);
    ScriptedDialogHost host;
    host.expectMessage("Error Updating CreditCard Info", test::containing(QStringLiteral("could not be read")), MsgResult::Ok);
    editcreditcard(QStringLiteral("JohnDoe"));
    // The memory store goes back before the card is read, since the number can only be found
    // there. It also replaces the pointer to silent, a local object that ends with this test.
    installSecretStore(&test::memorySecrets());
    EXPECT_EQ(readcreditcard(QStringLiteral("JohnDoe")).card.cardnumber, QStringLiteral("4111111111111111"));
}

} // namespace
} // namespace bm::buyerdialogs_test
