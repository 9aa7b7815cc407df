#include "buyerskit.h"

#include "buyers/buyerfiles.h"
#include "buyers/buyershooks.h"
#include "buyers/cardsecrets.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "support/memorysecretstore.h"
#include "support/scripteddialoghost.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace bm::buyerfiles_test {
namespace {

using buyerskit::appFile;
using buyerskit::field;
using buyerskit::fileAt;
using test::containing;
using test::ScriptedDialogHost;

class BuyerFiles : public ::testing::Test
{
protected:
    void SetUp() override { buyerskit::freshBuyerFolders(); }
};

const QByteArray kJohnDoeId = field("JohnDoe", kUserIdWidth);

TEST_F(BuyerFiles, AnAddressIsOneRecordOfItsBuyersFileAndItsNameGoesIntoTheIndex)
{
    EXPECT_EQ(addressmagic(QStringLiteral("JohnDoe"), QStringLiteral("John Doe\r\n1 Main St"), false), QStringLiteral("1"));
    EXPECT_EQ(fileAt("AddressInfo/jo.dat"), kJohnDoeId + field("John Doe\r\n1 Main St", kAddressWidth));
    EXPECT_EQ(fileAt("AddressInfo/J_name.idx"), field("JOHN DOE\r\n1 MAIN ST", kNameWidth) + kJohnDoeId);
    EXPECT_EQ(buyerg().addressrec, (AddressRecord{QStringLiteral("JohnDoe"), QStringLiteral("John Doe\r\n1 Main St")}));

    // Stored again, the record is rewritten where it is; the index gains the new name's entry.
    EXPECT_EQ(addressmagic(QStringLiteral(" JohnDoe "), QStringLiteral(" John Doe\r\n2 Oak Rd "), false), QStringLiteral("1"));
    EXPECT_EQ(fileAt("AddressInfo/jo.dat"), kJohnDoeId + field("John Doe\r\n2 Oak Rd", kAddressWidth));
    EXPECT_EQ(fileAt("AddressInfo/J_name.idx").size(), 2 * kNameIndexRecordLength);

    // johndoe shares the file and is another buyer.
    EXPECT_EQ(addressmagic(QStringLiteral("johndoe"), QStringLiteral("Jo Dough\r\n9 Elm St"), false), QStringLiteral("1"));
    EXPECT_EQ(fileAt("AddressInfo/jo.dat").size(), 2 * kAddressRecordLength);
    EXPECT_EQ(searchaddress(QStringLiteral("JohnDoe")).record.address, QStringLiteral("John Doe\r\n2 Oak Rd"));
    EXPECT_EQ(searchaddress(QStringLiteral("johndoe")).record.address, QStringLiteral("Jo Dough\r\n9 Elm St"));
    EXPECT_EQ(searchaddress(QStringLiteral("JOHNDOE")).found, BuyerFound::None);
}

TEST_F(BuyerFiles, TheFileOfABuyerFollowsTheKeyRuleAndIsFoundWhateverItsLetterCase)
{
    const struct {
        const char* name;
        const char* userid;
        const char* file;
    } cases[] = {
        {"one character", "a", "AddressInfo/ax.dat"},
        {"blanks around", "  JohnDoe ", "AddressInfo/jo.dat"},
        {"a slash", "a/b_seller", "AddressInfo/a_.dat"},
        {"a blank second", "a b", "AddressInfo/a.dat"},
        {"beyond ASCII", "\xc3\x9cnter", "AddressInfo/\xc3\xbcn.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buyerfilepath(BuyerFile::Address, QString::fromUtf8(c.userid)), appFile(QString::fromUtf8(c.file)));
    }

    // A file that an earlier copy named in capitals is the buyer's file: it is read and written, no
    // second file is made beside it.
    storekit::writeBytes(appFile(QStringLiteral("UserNotes/JO.DAT")), kJohnDoeId + field("pays late", kNotesWidth));
    EXPECT_EQ(usernotesmagic(QStringLiteral("JohnDoe"), QString(), false), QStringLiteral("1"));
    EXPECT_EQ(usernotesmagic(QStringLiteral("JohnDoe"), QStringLiteral("pays on time now"), false), QStringLiteral("1"));
    EXPECT_EQ(QDir(appFile(QStringLiteral("UserNotes"))).entryList(QDir::Files), QStringList{QStringLiteral("JO.DAT")});
    EXPECT_EQ(fileAt("UserNotes/JO.DAT"), kJohnDoeId + field("pays on time now", kNotesWidth));
}

TEST_F(BuyerFiles, ALookUpWithoutAUserIdTouchesNoFileAndOneWithoutAFileMakesItEmpty)
{
    for (const char* userid : {"", "   "}) {
        EXPECT_EQ(addressmagic(QString::fromUtf8(userid), QStringLiteral("John Doe\r\n1 Main St"), false), QString());
        EXPECT_EQ(usernotesmagic(QString::fromUtf8(userid), QString(), false), QString());
    }
    EXPECT_TRUE(test::everythingUnder(appFile(QStringLiteral("AddressInfo"))).isEmpty());
    EXPECT_TRUE(test::everythingUnder(appFile(QStringLiteral("UserNotes"))).isEmpty());

    EXPECT_EQ(addressmagic(QStringLiteral("Nobody"), QString(), false), QString());
    EXPECT_TRUE(QFileInfo::exists(appFile(QStringLiteral("AddressInfo/no.dat"))));
    EXPECT_EQ(QFileInfo(appFile(QStringLiteral("AddressInfo/no.dat"))).size(), 0);
}

TEST_F(BuyerFiles, ClearingAnAddressOrANoteKeepsTheRecordWithItsUserId)
{
    addressmagic(QStringLiteral("JohnDoe"), QStringLiteral("John Doe\r\n1 Main St"), false);
    usernotesmagic(QStringLiteral("JohnDoe"), QStringLiteral("pays late"), false);
    EXPECT_EQ(addressmagic(QStringLiteral("JohnDoe"), QString(), true), QString());
    EXPECT_EQ(usernotesmagic(QStringLiteral("JohnDoe"), QString(), true), QString());
    EXPECT_EQ(fileAt("AddressInfo/jo.dat"), kJohnDoeId + field("", kAddressWidth));
    EXPECT_EQ(fileAt("UserNotes/jo.dat"), kJohnDoeId + field("", kNotesWidth));
    EXPECT_EQ(addressmagic(QStringLiteral("JohnDoe"), QString(), false), QString());
    // The name index keeps its entry: a cleared address is not a new name.
    EXPECT_EQ(fileAt("AddressInfo/J_name.idx").size(), kNameIndexRecordLength);
}

TEST_F(BuyerFiles, FieldsAreFilledWithBlanksAndCutBeforeACharacterThatDoesNotFitWhole)
{
    // 74 letters and an e with an accent (two bytes): the accent does not fit the 75 bytes of a note.
    const QString notes = QString(74, QLatin1Char('n')) + QString::fromUtf8("\xc3\xa9");
    usernotesmagic(QStringLiteral("JohnDoe"), notes, false);
    EXPECT_EQ(fileAt("UserNotes/jo.dat"), kJohnDoeId + QByteArray(74, 'n') + ' ');
    EXPECT_EQ(searchusernotes(QStringLiteral("JohnDoe")).record.notes, QString(74, QLatin1Char('n')));

    // A euro sign (three bytes) at byte 103 of the address: two bytes are left, the sign goes.
    const QString address = QStringLiteral("John Doe\r\n") + QString(93, QLatin1Char('a')) + QString::fromUtf8("\xe2\x82\xac");
    addressmagic(QStringLiteral("JohnDoe"), address, false);
    EXPECT_EQ(fileAt("AddressInfo/jo.dat"), kJohnDoeId + "John Doe\r\n" + QByteArray(93, 'a') + "  ");
    EXPECT_TRUE(exceedsfield(address, kAddressWidth));
    // A user ID longer than the field: its first 35 bytes name the buyer.
    const QString longId = QString(40, QLatin1Char('z'));
    addressmagic(longId, QStringLiteral("Zed Zee\r\n1 Zulu St"), false);
    EXPECT_EQ(fileAt("AddressInfo/zz.dat").left(kUserIdWidth), QByteArray(kUserIdWidth, 'z'));
    EXPECT_EQ(searchaddress(longId).record.address, QStringLiteral("Zed Zee\r\n1 Zulu St"));
}

TEST_F(BuyerFiles, OlderFilesAreReadAsTheyAreAndNotDestroyedByTheFirstWrite)
{
    // An 8-bit address, and a short last record (an older copy stopped half way through it).
    const QByteArray eightBit = field("bobby", kUserIdWidth) + field("Andr\xe9 Bob\r\n3 Rue Haute", kAddressWidth);
    const QByteArray shortLast = field("bob", kUserIdWidth) + "Bob Short\r\n5 Half";
    storekit::writeBytes(appFile(QStringLiteral("AddressInfo/bo.dat")), eightBit + shortLast);
    EXPECT_EQ(searchaddress(QStringLiteral("bobby")).record.address, QString::fromUtf8("Andr\xc3\xa9 Bob\r\n3 Rue Haute"));
    EXPECT_EQ(searchaddress(QStringLiteral("bob")).record.address, QStringLiteral("Bob Short\r\n5 Half"));

    EXPECT_EQ(addressmagic(QStringLiteral("bonnie"), QStringLiteral("Bonnie B\r\n7 Low Rd"), false), QStringLiteral("1"));
    const QByteArray after = fileAt("AddressInfo/bo.dat");
    ASSERT_EQ(after.size(), 3 * kAddressRecordLength);
    EXPECT_EQ(after.left(kAddressRecordLength), eightBit);
    EXPECT_EQ(after.mid(kAddressRecordLength, kAddressRecordLength), field(shortLast, kAddressRecordLength));
    EXPECT_EQ(searchaddress(QStringLiteral("bob")).record.address, QStringLiteral("Bob Short\r\n5 Half"));
}

TEST_F(BuyerFiles, AFileThatCannotBeReadIsToldAndNeverTakenForNoRecord)
{
    fillbuyershooks();
    // A folder where the buyer's file should be: it cannot be read as a file.
    QDir().mkpath(appFile(QStringLiteral("AddressInfo/jo.dat")));
    ScriptedDialogHost host;
    host.expectMessage("Error SearchAddress", containing(QStringLiteral("Error #75 | ")), MsgResult::Ok);
    EXPECT_EQ(hooks().buyers.addresstext(QStringLiteral("JohnDoe")), std::nullopt);
    host.expectMessage("Error SearchAddress", containing(QStringLiteral("jo.dat")), MsgResult::Ok);
    EXPECT_EQ(addressmagic(QStringLiteral("JohnDoe"), QString(), true), QString());
    host.expectMessage("Error WriteAddress", containing(QStringLiteral("jo.dat")), MsgResult::Ok);
    EXPECT_EQ(addressmagic(QStringLiteral("JohnDoe"), QStringLiteral("John Doe\r\n1 Main St"), false), QString());
    EXPECT_EQ(hooks().buyers.addresstext(QStringLiteral("janedoe")), std::optional<QString>(QString()))
        << "another buyer's file answers as ever";
}

TEST_F(BuyerFiles, TheNameIndexIsKeyedByNameAndSearchedWithoutLetterCase)
{
    addressmagic(QStringLiteral("annie"), QStringLiteral("Ann Smith\r\n12 Oak Road"), false);
    addressmagic(QStringLiteral("asmith"), QStringLiteral("Ann Smith\r\n12 Oak Road, Apt 2"), false);
    EXPECT_EQ(fileAt("AddressInfo/A_name.idx"), field("ANN SMITH\r\n12 OAK RO", kNameWidth) + field("asmith", kUserIdWidth));
    // The text's first letter chooses the index file, as the names' first letters filed them.
    EXPECT_EQ(namesearch(QStringLiteral("ann sm")), QStringLiteral("asmith"));
    EXPECT_EQ(namesearch(QStringLiteral(" ANN SM ")), QStringLiteral("asmith"));
    EXPECT_EQ(namesearch(QStringLiteral("Smith")), QString());
    EXPECT_EQ(namesearch(QStringLiteral("Jones")), QString());

    ScriptedDialogHost host;
    host.expectMessage("Insufficient Parameter Supplied",
                       QStringLiteral("You must enter at least 3 characters for a Name Search\r\n"
                                      "              Name Search is Not Case Sensitive"),
                       MsgResult::Ok);
    EXPECT_EQ(namesearch(QStringLiteral("sm ")), QString());
}

TEST_F(BuyerFiles, TheFlagsGoOnTheBuyersRowsOfTheShownFolderOnly)
{
    Grid& shown = fromgrid();
    for (const char* userid : {"JohnDoe", "janedoe", "JohnDoe", "", "johndoe", "JohnDoe"})
        storekit::addRecord(shown, {{"UserID", userid}});
    applyaddress(QStringLiteral("JohnDoe"), QStringLiteral("1"));
    applyusernotes(QStringLiteral("JohnDoe"), QStringLiteral("1"));
    applycreditcard(QString(), QStringLiteral("1"));   // nobody's: no row is marked
    const QStringList marked = {"1", "", "1", "", "", "1"};
    EXPECT_EQ(storekit::columnTexts(shown, "AR"), marked);
    EXPECT_EQ(storekit::columnTexts(shown, "UNR"), marked);
    EXPECT_EQ(storekit::columnTexts(shown, "CCR"), QStringList(6, QString()));
    applyaddress(QStringLiteral("JohnDoe"), QString());
    EXPECT_EQ(storekit::columnTexts(shown, "AR"), QStringList(6, QString()));
}

// ---- cards ---------------------------------------------------------------------------------------

const CreditCardRecord kVisa{QStringLiteral("JohnDoe"), QStringLiteral("4111111111111111"), QStringLiteral("12/27"),
                             QStringLiteral("Visa"), QStringLiteral("call before charging")};

QByteArray maskedVisaRecord()
{
    return kJohnDoeId + field("************1111", kCardNumberWidth) + field("", kExpiresWidth) + field("Visa", kCardTypeWidth)
        + field("", kMiscWidth);
}

TEST_F(BuyerFiles, ACardKeepsItsNumberInTheSecretStoreAndOnlyAMaskInItsFile)
{
    EXPECT_EQ(creditcardmagic(QStringLiteral("JohnDoe"), kVisa, false), QStringLiteral("1"));
    EXPECT_EQ(fileAt("CreditCardData/jo.dat"), maskedVisaRecord());
    EXPECT_FALSE(fileAt("CreditCardData/jo.dat").contains("4111"));
    EXPECT_EQ(cardsecretof(test::memorySecrets().values().value(QStringLiteral("buyer-card:JohnDoe"))),
              (CardSecret{QStringLiteral("4111111111111111"), QStringLiteral("12/27"), QStringLiteral("call before charging")}));
    const CardLookup seen = readcreditcard(QStringLiteral("JohnDoe"));
    EXPECT_EQ(seen.secret, CardLookup::Secret::Found);
    EXPECT_EQ(seen.card.cardnumber, kVisa.cardnumber);
    EXPECT_EQ(seen.card.misc, kVisa.misc);

    // A look-up decides on the file alone; a card with only an expiry is a look-up, not a card.
    CreditCardRecord expiryOnly{QStringLiteral("JohnDoe"), QString(), QStringLiteral("01/30"), QString(), QString()};
    EXPECT_EQ(creditcardmagic(QStringLiteral("JohnDoe"), expiryOnly, false), QStringLiteral("1"));
    EXPECT_EQ(creditcardmagic(QStringLiteral("JaneDoe"), expiryOnly, false), QString());
    EXPECT_EQ(fileAt("CreditCardData/jo.dat"), maskedVisaRecord());

    // Erased, the record becomes NUL bytes whole and its secret goes; a new card is appended.
    EXPECT_EQ(creditcardmagic(QStringLiteral("JohnDoe"), expiryOnly, true), QString());
    EXPECT_EQ(fileAt("CreditCardData/jo.dat"), QByteArray(kCreditCardRecordLength, '\0'));
    EXPECT_FALSE(test::memorySecrets().values().contains(QStringLiteral("buyer-card:JohnDoe")));
    EXPECT_EQ(creditcardmagic(QStringLiteral("JohnDoe"), expiryOnly, false), QString());
    EXPECT_EQ(creditcardmagic(QStringLiteral("JohnDoe"), kVisa, false), QStringLiteral("1"));
    EXPECT_EQ(fileAt("CreditCardData/jo.dat"), QByteArray(kCreditCardRecordLength, '\0') + maskedVisaRecord());
}

// A secret store that keeps nothing beyond the session, or refuses to keep anything.
class FickleSecretStore final : public SecretStore
{
public:
    explicit FickleSecretStore(bool refuses) : m_refuses(refuses) {}
    std::optional<QString> read(const QString& name) override
    {
        return m_values.contains(name) ? std::optional<QString>(m_values.value(name)) : std::nullopt;
    }
    bool write(const QString& name, const QString& value) override
    {
        if (m_refuses)
            return false;
        m_values.insert(name, value);
        return true;
    }
    bool remove(const QString& name) override { return m_values.remove(name) > 0; }
    bool keepsAcrossSessions() const override { return false; }

private:
    bool m_refuses;
    QHash<QString, QString> m_values;
};

struct InstalledStore {
    explicit InstalledStore(SecretStore& store) { installSecretStore(&store); }
    ~InstalledStore() { installSecretStore(&test::memorySecrets()); }
};

TEST_F(BuyerFiles, AStoreThatRefusesACardLeavesTheCardFileAsItWas)
{
    creditcardmagic(QStringLiteral("JohnDoe"), kVisa, false);
    FickleSecretStore refusing(true);
    const InstalledStore installed(refusing);
    CreditCardRecord mastercard = kVisa;
    mastercard.cardnumber = QStringLiteral("5500000000000004");
    EXPECT_THROW(creditcardmagic(QStringLiteral("JohnDoe"), mastercard, false), CardSecretError);
    EXPECT_EQ(fileAt("CreditCardData/jo.dat"), maskedVisaRecord());
}

// Card files of earlier versions: JohnDoe and joe42 in the clear, an erased record between them.
QByteArray clearCardFile()
{
    return kJohnDoeId + field("4111111111111111", kCardNumberWidth) + "12/27" + field("Visa", kCardTypeWidth)
        + field("call before charging", kMiscWidth) + QByteArray(kCreditCardRecordLength, '\0')
        + field("joe42", kUserIdWidth) + field(" 378282246310005", kCardNumberWidth) + "03/26"
        + field("America Express", kCardTypeWidth) + field("", kMiscWidth);
}

TEST_F(BuyerFiles, CardFilesWrittenInTheClearAreProtectedAtStartUpOnce)
{
    // The application folder where the start-up will find it.
    setapppath();
    QDir().mkpath(appFile(QStringLiteral("CreditCardData")));
    const QString path = appFile(QStringLiteral("CreditCardData/jo.dat"));
    storekit::writeBytes(path, clearCardFile());
    hooks().buyers.protectcardfiles.fill(protectcardfiles);
    ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
    ASSERT_EQ(appFile(QStringLiteral("CreditCardData/jo.dat")), path);

    const QByteArray protectedFile = maskedVisaRecord() + QByteArray(kCreditCardRecordLength, '\0')
        + field("joe42", kUserIdWidth) + field("************0005", kCardNumberWidth) + field("", kExpiresWidth)
        + field("America Express", kCardTypeWidth) + field("", kMiscWidth);
    EXPECT_EQ(storekit::fileBytes(path), protectedFile);
    EXPECT_EQ(readcreditcard(QStringLiteral("joe42")).card,
              (CreditCardRecord{QStringLiteral("joe42"), QStringLiteral("378282246310005"), QStringLiteral("03/26"),
                                QStringLiteral("America Express"), QString()}));
    EXPECT_EQ(readcreditcard(QStringLiteral("JohnDoe")).card.misc, QStringLiteral("call before charging"));

    // Nothing is left to protect at the next start.
    const QHash<QString, QString> secretsBefore = test::memorySecrets().values();
    protectcardfiles();
    EXPECT_EQ(storekit::fileBytes(path), protectedFile);
    EXPECT_EQ(test::memorySecrets().values(), secretsBefore);
}

TEST_F(BuyerFiles, CardFilesStayAsTheyAreWhileNoStoreKeepsTheirNumbers)
{
    const QString path = appFile(QStringLiteral("CreditCardData/jo.dat"));
    storekit::writeBytes(path, clearCardFile());
    for (const bool refuses : {false, true}) {
        SCOPED_TRACE(refuses ? "the store refuses" : "the store keeps the session only");
        FickleSecretStore store(refuses);
        const InstalledStore installed(store);
        protectcardfiles();
        EXPECT_EQ(storekit::fileBytes(path), clearCardFile());
        // The clear record is still the card: the window shows it from the file.
        EXPECT_EQ(readcreditcard(QStringLiteral("JohnDoe")).card.cardnumber, QStringLiteral("4111111111111111"));
    }
}

TEST_F(BuyerFiles, AMaskedCardWhoseSecretIsGoneShowsTheMaskAndOneTheStoreCannotTellIsUnknown)
{
    creditcardmagic(QStringLiteral("JohnDoe"), kVisa, false);
    test::memorySecrets().clear();
    CardLookup seen = readcreditcard(QStringLiteral("JohnDoe"));
    EXPECT_EQ(seen.secret, CardLookup::Secret::Missing);
    EXPECT_EQ(seen.card.cardnumber, QStringLiteral("************1111"));

    class SilentStore final : public SecretStore
    {
    public:
        std::optional<QString> read(const QString&) override { return std::nullopt; }
        bool write(const QString&, const QString&) override { return false; }
        bool remove(const QString&) override { return false; }
        Lookup lookup(const QString&) override { return {Found::NoAnswer, {}}; }
    } silent;
    const InstalledStore installed(silent);
    EXPECT_EQ(readcreditcard(QStringLiteral("JohnDoe")).secret, CardLookup::Secret::NoAnswer);
}

} // namespace
} // namespace bm::buyerfiles_test
