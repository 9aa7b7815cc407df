/*
 * Checks how buyers' addresses, notes and cards are kept in fixed-width record files, by calling
 * the storing and look-up functions and comparing the files byte for byte with expected records.
 * Expected bytes are built from padded fields, so a changed width, field order or file name fails
 * here. A look-up and a store go through the same call: empty text only asks, text stores, and a
 * last argument of true clears. Card tests also follow the number into the secret store, which is
 * process-wide state like the application folder, the shown grid and the last address record.
 * Failures are checked both as scripted message boxes and as returned values.
 */
#include "buyerskit.h"

#include "buyers/buyerfiles.h"
#include "buyers/buyershooks.h"
#include "buyers/cardsecrets.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "support/memorysecretstore.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

namespace bm::buyerfiles_test {
namespace {

using buyerskit::appFile;
using buyerskit::field;
using buyerskit::fileAt;
using test::containing;
using test::ScriptedDialogHost;

// Fresh folders before each test let expectations state whole file contents and whole folder
// listings, without allowing for records another test stored.
class BuyerFiles : public ::testing::Test
{
protected:
    void SetUp() override { buyerskit::freshBuyerFolders(); }
};

// The user ID field that opens JohnDoe's records in the address, notes and card files alike. It
// keeps the letter case as typed, because records are told apart by it.
const QByteArray kJohnDoeId = field("JohnDoe", kUserIdWidth);

TEST_F(BuyerFiles, AnAddressIsOneRecordOfItsBuyersFileAndItsNameGoesIntoTheIndex)
{
    // The answer is the flag for the buyer's row: "1" when an address is on file after the call,
    // an empty string when there is none.
    EXPECT_EQ(addressmagic(QStringLiteral("JohnDoe"), QStringLiteral("John Doe\r\n1 Main St"), false), QStringLiteral("1"));
    // An address record is 35 bytes of user ID followed by 105 bytes of address, 140 in all, with
    // no separator between records.
    EXPECT_EQ(fileAt("AddressInfo/jo.dat"), kJohnDoeId + field("John Doe\r\n1 Main St", kAddressWidth));
    // An index entry is the start of the address in capitals, then the user ID as typed. The file
    // is named after the name's first letter, here J, not after the user ID.
    EXPECT_EQ(fileAt("AddressInfo/J_name.idx"), field("JOHN DOE\r\n1 MAIN ST", kNameWidth) + kJohnDoeId);
    // The global record is left holding what was just stored, so code that reads it after the call
    // sees the same buyer.
    EXPECT_EQ(buyerg().addressrec, (AddressRecord{QStringLiteral("JohnDoe"), QStringLiteral("John Doe\r\n1 Main St")}));

    // Stored again, the record is rewritten where it is; the index gains the new name's entry.
    EXPECT_EQ(addressmagic(QStringLiteral(" JohnDoe "), QStringLiteral(" John Doe\r\n2 Oak Rd "), false), QStringLiteral("1"));
    // Blanks around the ID and the address are trimmed before the record is matched and written.
    // Otherwise " JohnDoe " would count as another buyer and add a second record.
    EXPECT_EQ(fileAt("AddressInfo/jo.dat"), kJohnDoeId + field("John Doe\r\n2 Oak Rd", kAddressWidth));
    // "JOHN DOE\r\n1 MAIN ST" and "JOHN DOE\r\n2 OAK RD" are different keys, so the old entry
    // stays and the new one is added behind it.
    EXPECT_EQ(fileAt("AddressInfo/J_name.idx").size(), 2 * kNameIndexRecordLength);

    // johndoe shares the file and is another buyer.
    EXPECT_EQ(addressmagic(QStringLiteral("johndoe"), QStringLiteral("Jo Dough\r\n9 Elm St"), false), QStringLiteral("1"));
    EXPECT_EQ(fileAt("AddressInfo/jo.dat").size(), 2 * kAddressRecordLength);
    EXPECT_EQ(searchaddress(QStringLiteral("JohnDoe")).record.address, QStringLiteral("John Doe\r\n2 Oak Rd"));
    EXPECT_EQ(searchaddress(QStringLiteral("johndoe")).record.address, QStringLiteral("Jo Dough\r\n9 Elm St"));
    // File names ignore letter case but user IDs do not: JOHNDOE leads to the same jo.dat, where
    // neither JohnDoe nor johndoe matches it.
    EXPECT_EQ(searchaddress(QStringLiteral("JOHNDOE")).found, BuyerFound::None);
}

TEST_F(BuyerFiles, TheFileOfABuyerFollowsTheKeyRuleAndIsFoundWhateverItsLetterCase)
{
    // The name comes from the first two characters of the trimmed ID in lower case. A lone "a" is
    // filled up to "ax", a slash becomes an underscore, and the blank in "a b" drops out, which
    // leaves "a" and not "ax".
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
    // With no text and no clearing this is only a look-up, so the "1" proves that the record in
    // JO.DAT was found through the ID JohnDoe.
    EXPECT_EQ(usernotesmagic(QStringLiteral("JohnDoe"), QString(), false), QStringLiteral("1"));
    EXPECT_EQ(usernotesmagic(QStringLiteral("JohnDoe"), QStringLiteral("pays on time now"), false), QStringLiteral("1"));
    EXPECT_EQ(QDir(appFile(QStringLiteral("UserNotes"))).entryList(QDir::Files), QStringList{QStringLiteral("JO.DAT")});
    EXPECT_EQ(fileAt("UserNotes/JO.DAT"), kJohnDoeId + field("pays on time now", kNotesWidth));
}

TEST_F(BuyerFiles, OddUserIdsStayInTheirFolderAndReadBackAsStored)
{
    // Dots and path characters in a user ID: every buyer's file is a file of its own folder, and
    // what was stored is what is read.
    const char* ids[] = {"..", "./x", "\\\\srv", "c:", "..\\..", "~"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        const QString userid = QString::fromUtf8(id);
        // These addresses all begin with "Name of", so the odd user IDs decide only the data
        // file's name, while the index file is chosen by the letter N.
        const QString address = QStringLiteral("Name of ") + userid + QStringLiteral("\r\n1 Main St");
        // An ID such as ".." taken straight into a path would name a parent folder. Comparing the
        // absolute folder shows that the file name built from it cannot climb out.
        EXPECT_EQ(QFileInfo(buyerfilepath(BuyerFile::Address, userid)).absolutePath(), appFile(QStringLiteral("AddressInfo")));
        EXPECT_EQ(addressmagic(userid, address, false), QStringLiteral("1"));
        EXPECT_EQ(searchaddress(userid).record.address, address);
        EXPECT_EQ(usernotesmagic(userid, QStringLiteral("note of ") + userid, false), QStringLiteral("1"));
        EXPECT_EQ(searchusernotes(userid).record.notes, QStringLiteral("note of ") + userid);
    }
}

TEST_F(BuyerFiles, ALookUpWithoutAUserIdTouchesNoFileAndOneWithoutAFileMakesItEmpty)
{
    // An ID of blanks is trimmed to nothing and must be treated like an empty one, even when an
    // address comes with it.
    for (const char* userid : {"", "   "}) {
        EXPECT_EQ(addressmagic(QString::fromUtf8(userid), QStringLiteral("John Doe\r\n1 Main St"), false), QString());
        EXPECT_EQ(usernotesmagic(QString::fromUtf8(userid), QString(), false), QString());
    }
    // Both folders must be empty, which covers the name index too: the address given without an ID
    // must not leave an entry there.
    EXPECT_TRUE(test::everythingUnder(appFile(QStringLiteral("AddressInfo"))).isEmpty());
    EXPECT_TRUE(test::everythingUnder(appFile(QStringLiteral("UserNotes"))).isEmpty());

    // A look-up for a named buyer does create the file, with no record in it. The answer is still
    // empty, so an existing file must not be read as an existing address.
    EXPECT_EQ(addressmagic(QStringLiteral("Nobody"), QString(), false), QString());
    EXPECT_TRUE(QFileInfo::exists(appFile(QStringLiteral("AddressInfo/no.dat"))));
    EXPECT_EQ(QFileInfo(appFile(QStringLiteral("AddressInfo/no.dat"))).size(), 0);
}

TEST_F(BuyerFiles, ClearingAnAddressOrANoteKeepsTheRecordWithItsUserId)
{
    addressmagic(QStringLiteral("JohnDoe"), QStringLiteral("John Doe\r\n1 Main St"), false);
    usernotesmagic(QStringLiteral("JohnDoe"), QStringLiteral("pays late"), false);
    // Clearing answers with an empty string, which is also the value that takes the flag off the
    // buyer's rows.
    EXPECT_EQ(addressmagic(QStringLiteral("JohnDoe"), QString(), true), QString());
    EXPECT_EQ(usernotesmagic(QStringLiteral("JohnDoe"), QString(), true), QString());
    // Only the text field is blanked. The user ID stays in place, so a later store finds this
    // record and reuses it instead of appending another.
    EXPECT_EQ(fileAt("AddressInfo/jo.dat"), kJohnDoeId + field("", kAddressWidth));
    EXPECT_EQ(fileAt("UserNotes/jo.dat"), kJohnDoeId + field("", kNotesWidth));
    // The record still exists here, yet the look-up answers as for no address: the flag depends on
    // the text, not on finding a record.
    EXPECT_EQ(addressmagic(QStringLiteral("JohnDoe"), QString(), false), QString());
    // The name index keeps its entry: a cleared address is not a new name.
    EXPECT_EQ(fileAt("AddressInfo/J_name.idx").size(), kNameIndexRecordLength);
}

// The 105 characters of an address as the seller typed them, accents and all: "Zoë Ångström" with a
// 104-character address is stored whole and reads back whole, its ZIP code included.
TEST_F(BuyerFiles, AFieldHoldsAsManyLatinCharactersAsItsWidthAndATextLongerIsRefusedAndTold)
{
    const QString head = QStringLiteral("Zoë Ångström\r\n");
    const QString tail = QStringLiteral("\r\nChicago, IL 60640-2233");
    // The head has 14 characters and the tail 24, so 66 letters fill the middle to reach 104. In
    // UTF-8 the three accented letters would make it 107 bytes, more than the 105 of the field, so
    // it fits only as one byte per letter.
    const QString address = head + QString(104 - head.size() - tail.size(), QLatin1Char('a')) + tail;
    ASSERT_EQ(address.size(), 104);
    EXPECT_EQ(addressmagic(QStringLiteral("zoe"), address, false), QStringLiteral("1"));
    EXPECT_EQ(fileAt("AddressInfo/zo.dat").size(), kAddressRecordLength);
    EXPECT_EQ(searchaddress(QStringLiteral("zoe")).record.address, address);
    EXPECT_FALSE(exceedsfield(address, kAddressWidth));

    // Notes: 75 accented letters fit the 75 bytes of the field.
    const QString notes(75, QChar(0xE9));
    EXPECT_EQ(usernotesmagic(QStringLiteral("zoe"), notes, false), QStringLiteral("1"));
    // Each é is the single byte E9 in the file. In UTF-8 the same note would need 150 bytes.
    EXPECT_EQ(fileAt("UserNotes/zo.dat"), field("zoe", kUserIdWidth) + QByteArray(75, '\xe9'));
    EXPECT_EQ(searchusernotes(QStringLiteral("zoe")).record.notes, notes);

    // Longer than the field, or letters beyond the Latin alphabets that take more than it holds:
    // nothing is stored, the seller is told with the whole text, the stored value stays.
    const struct { const char* name; QString text; } longer[] = {
        {"106 characters", address + QStringLiteral("34")},
        {"Chinese letters of three bytes each", QString(40, QChar(0x65E5))},
    };
    // The two texts fail by different counts: the first has 104 + 2 = 106 characters, while the
    // second has only 40 characters but 40 x 3 = 120 bytes. A check on characters alone would let
    // the second through and cut it.
    for (const auto& c : longer) {
        SCOPED_TRACE(c.name);
        ScriptedDialogHost host;
        host.expectMessage("Address Exceeds 105 Characters", containing(QStringLiteral("Address Too Long for zoe. Not Stored:\r\n\r\n") + c.text),
                           MsgResult::Ok);
        EXPECT_EQ(addressmagic(QStringLiteral("zoe"), c.text, false), QStringLiteral("1")) << "the address stored before";
        EXPECT_EQ(searchaddress(QStringLiteral("zoe")).record.address, address);
    }
    ScriptedDialogHost host;
    host.expectMessage("Notes Exceed 75 Characters", containing(QStringLiteral("Notes Too Long for newbuyer. Not Stored")),
                       MsgResult::Ok);
    // One character more than the 75 that fit. This buyer has no earlier note, so the refusal
    // answers with an empty string, where zoe above still got "1".
    EXPECT_EQ(usernotesmagic(QStringLiteral("newbuyer"), notes + QLatin1Char('!'), false), QString());
    EXPECT_EQ(searchusernotes(QStringLiteral("newbuyer")).found, BuyerFound::None);

    // A user ID longer than the field: the first 35 characters it holds name the buyer.
    const QString longId = QString(40, QLatin1Char('z'));
    addressmagic(longId, QStringLiteral("Zed Zee\r\n1 Zulu St"), false);
    EXPECT_EQ(fileAt("AddressInfo/zz.dat").left(kUserIdWidth), QByteArray(kUserIdWidth, 'z'));
    // The look-up cuts its 40-character ID to 35 just as the store did. Without the same cut on
    // both sides the record could be written but not found again.
    EXPECT_EQ(searchaddress(longId).record.address, QStringLiteral("Zed Zee\r\n1 Zulu St"));
}

// Records of earlier versions under an ID with accents, in 8-bit text and in UTF-8 cut at the
// field's 35 bytes: each is found, rewritten in its place, and its buyer keeps one record.
TEST_F(BuyerFiles, ARecordAnEarlierVersionWroteUnderAnAccentedIdIsFoundAndRewrittenInPlace)
{
    // 7 + 26 + 1 = 34 characters: 34 bytes in 8-bit text, which fit the field, but 36 bytes in
    // UTF-8, which do not.
    const QString accented = QStringLiteral("müller.") + QString(26, QLatin1Char('k')) + QStringLiteral("ö");
    ASSERT_EQ(accented.size(), 34);
    // The first 33 characters take 34 bytes because of the "ü". The "ö" would need bytes 35 and
    // 36, so it is left out whole and not split in half.
    const QByteArray utf8Cut = accented.left(33).toUtf8();   // 35 bytes: the "ö" did not fit
    const struct { const char* name; QByteArray idField; } earlier[] = {
        {"8-bit", field(accented.toLatin1(), kUserIdWidth)},
        {"UTF-8 cut at 35 bytes", field(utf8Cut, kUserIdWidth)},
    };
    for (const auto& e : earlier) {
        SCOPED_TRACE(e.name);
        // Each form of the ID starts from empty folders. Otherwise the record left by the first
        // round would answer for the second.
        buyerskit::freshBuyerFolders();
        storekit::writeBytes(appFile(QStringLiteral("AddressInfo/mü.dat")), e.idField + field("Old Address\r\n1 Elm", kAddressWidth));
        EXPECT_EQ(searchaddress(accented).record.address, QStringLiteral("Old Address\r\n1 Elm"));
        EXPECT_EQ(addressmagic(accented, QStringLiteral("New Address\r\n2 Oak"), false), QStringLiteral("1"));
        const QByteArray after = fileAt("AddressInfo/mü.dat");
        EXPECT_EQ(after.size(), kAddressRecordLength) << "rewritten in place, not appended";
        // The rewrite also turns the ID field into 8-bit text, where all 34 characters fit, so a
        // record that was cut holds the whole ID afterwards.
        EXPECT_EQ(after.left(kUserIdWidth), field(accented.toLatin1(), kUserIdWidth));
        EXPECT_EQ(searchaddress(accented).record.address, QStringLiteral("New Address\r\n2 Oak"));
    }
}

TEST_F(BuyerFiles, OlderFilesAreReadAsTheyAreAndNotDestroyedByTheFirstWrite)
{
    // An 8-bit address, and a short last record (an older copy stopped half way through it).
    const QByteArray eightBit = field("bobby", kUserIdWidth) + field("Andr\xe9 Bob\r\n3 Rue Haute", kAddressWidth);
    // 35 bytes of ID and 17 of address make 52 bytes where a whole record has 140.
    const QByteArray shortLast = field("bob", kUserIdWidth) + "Bob Short\r\n5 Half";
    storekit::writeBytes(appFile(QStringLiteral("AddressInfo/bo.dat")), eightBit + shortLast);
    EXPECT_EQ(searchaddress(QStringLiteral("bobby")).record.address, QString::fromUtf8("Andr\xc3\xa9 Bob\r\n3 Rue Haute"));
    EXPECT_EQ(searchaddress(QStringLiteral("bob")).record.address, QStringLiteral("Bob Short\r\n5 Half"));

    // bonnie shares bo.dat with the other two, so her store must append behind the short record.
    EXPECT_EQ(addressmagic(QStringLiteral("bonnie"), QStringLiteral("Bonnie B\r\n7 Low Rd"), false), QStringLiteral("1"));
    const QByteArray after = fileAt("AddressInfo/bo.dat");
    // Appended at the raw end, the new record would start at byte 140 + 52 = 192, off the 140-byte
    // grid, and could not be read back. It has to start at 280, after the short record is filled
    // up. The size is asserted first because the slices below rely on it.
    ASSERT_EQ(after.size(), 3 * kAddressRecordLength);
    EXPECT_EQ(after.left(kAddressRecordLength), eightBit);
    EXPECT_EQ(after.mid(kAddressRecordLength, kAddressRecordLength), field(shortLast, kAddressRecordLength));
    EXPECT_EQ(searchaddress(QStringLiteral("bob")).record.address, QStringLiteral("Bob Short\r\n5 Half"));
}

// Files an import meets: a record an earlier version keyed by an accented ID in 8 bits, one whose
// user ID is held twice (the first counts), a short last record, and an older name index.
void writeOlderBuyerFiles()
{
    const QString accented = QStringLiteral("müller");
    storekit::writeBytes(appFile(QStringLiteral("AddressInfo/mü.dat")),
                         field(accented.toLatin1(), kUserIdWidth) + field("Old\r\n1 Elm", kAddressWidth));
    // The two records for bob show which one a store changes, and the cut record for bonnie comes
    // last because only the end of a file can be short.
    storekit::writeBytes(appFile(QStringLiteral("AddressInfo/bo.dat")),
                         field("bob", kUserIdWidth) + field("First Bob", kAddressWidth) + field("bob", kUserIdWidth)
                             + field("Second Bob", kAddressWidth) + field("bonnie", kUserIdWidth) + "Bonnie\r\n5 Ha");
    storekit::writeBytes(appFile(QStringLiteral("UserNotes/bo.dat")), field("bob", kUserIdWidth) + field("old", kNotesWidth));
    storekit::writeBytes(appFile(QStringLiteral("AddressInfo/B_name.idx")),
                         field("BOB", kNameWidth) + field("bob", kUserIdWidth));
}

// Every buyer file and name index, by name.
std::map<QString, QByteArray> buyerFileBytes()
{
    // Keys hold folder and file name, so comparing two maps finds a file too many or too few as
    // well as different bytes.
    std::map<QString, QByteArray> out;
    for (const char* folder : {"AddressInfo", "UserNotes"}) {
        const QDir dir(appFile(QLatin1String(folder)));
        for (const QString& name : dir.entryList(QDir::Files))
            out[QLatin1String(folder) + QLatin1Char('/') + name] = storekit::fileBytes(dir.filePath(name));
    }
    return out;
}

// An import stores its buyers' texts as one batch: the files end as storing them one by one leaves
// them, each buyer found as a single store finds it.
TEST_F(BuyerFiles, TextsStoredAsOneBatchLeaveTheFilesAsStoringThemOneByOne)
{
    // The list holds the cases where a batch could part from single stores: JohnDoe twice, so the
    // later text must win, johndoe beside him in the same file, blanks around a text, notes of
    // blanks only, an entry without a user ID, and cy with notes but no address.
    const std::vector<BuyerTexts> texts = {
        {"bob", "Bob New\r\n2 Oak", "pays late"},
        {"bonnie", " Bonnie\r\n6 Low ", ""},
        {"müller", "Müller\r\n3 Hof", ""},
        {"JohnDoe", "John\r\n1 Main", "calls"},
        {"johndoe", "Jo\r\n9 Elm", ""},
        {"bobby", "Bobby\r\n4 Rue", "  "},
        {"JohnDoe", "John\r\n7 Next", "calls twice"},
        {" ", "nobody's", "nothing"},
        {"cy", "", "quiet"},
    };
    writeOlderBuyerFiles();
    for (const BuyerTexts& t : texts) {
        if (t.userid.trimmed().isEmpty())
            continue;
        // These conditions spell out what the batch must do by itself: a blank text is passed
        // over, not stored. An import without notes for a buyer therefore leaves the notes on file
        // alone and does not clear them.
        if (!t.address.trimmed().isEmpty())
            storeaddress(t.userid, t.address);
        if (!t.notes.trimmed().isEmpty())
            storeusernotes(t.userid, t.notes);
    }
    const std::map<QString, QByteArray> oneByOne = buyerFileBytes();
    // Six files in AddressInfo (bo, jo, mü and the indexes B, J and M) and three in UserNotes (bo,
    // jo, cy). The count guards against comparing two runs that both stored too little.
    ASSERT_EQ(oneByOne.size(), 9u);

    buyerskit::freshBuyerFolders();
    // The batch has to start from the same older files as the single stores, or equal results
    // would prove nothing.
    writeOlderBuyerFiles();
    storebuyertexts(texts);
    EXPECT_EQ(buyerFileBytes(), oneByOne);
    EXPECT_EQ(searchaddress(QStringLiteral("JohnDoe")).record.address, QStringLiteral("John\r\n7 Next"));
    EXPECT_EQ(searchaddress(QStringLiteral("müller")).record.address, QStringLiteral("Müller\r\n3 Hof"));
}

// A text too long for its field is refused before any buyer's text is written.
TEST_F(BuyerFiles, ABatchWithATextTooLongForItsFieldWritesNothing)
{
    writeOlderBuyerFiles();
    const std::map<QString, QByteArray> before = buyerFileBytes();
    // bob's valid texts come first on purpose: a batch that checked each buyer just before writing
    // would already have changed his file when it reached zed's 106 characters. The second call
    // does the same with notes of 76 characters.
    EXPECT_THROW(storebuyertexts({{"bob", "Bob New\r\n2 Oak", "ok"}, {"zed", QString(106, QLatin1Char('z')), ""}}),
                 std::length_error);
    EXPECT_THROW(storebuyertexts({{"bob", "Bob New\r\n2 Oak", ""}, {"zed", "", QString(76, QLatin1Char('z'))}}),
                 std::length_error);
    EXPECT_EQ(buyerFileBytes(), before);
}

TEST_F(BuyerFiles, AFileThatCannotBeReadIsToldAndNeverTakenForNoRecord)
{
    fillbuyershooks();
    // A folder where the buyer's file should be: it cannot be read as a file.
    QDir().mkpath(appFile(QStringLiteral("AddressInfo/jo.dat")));
    ScriptedDialogHost host;
    // The scripted answer must be in place before the call that opens the box, so each expectation
    // here stands ahead of its call.
    host.expectMessage("Error SearchAddress", containing(QStringLiteral("Error #75 | ")), MsgResult::Ok);
    // No value means that the address is not known because reading failed. An empty string, as for
    // janedoe below, means that the buyer has none. Callers must keep the two apart.
    EXPECT_EQ(buyeraddresstext(QStringLiteral("JohnDoe")), std::nullopt);
    host.expectMessage("Error SearchAddress", containing(QStringLiteral("jo.dat")), MsgResult::Ok);
    EXPECT_EQ(addressmagic(QStringLiteral("JohnDoe"), QString(), true), QString());
    host.expectMessage("Error WriteAddress", containing(QStringLiteral("jo.dat")), MsgResult::Ok);
    // A store reads the file before it writes, so the unreadable file stops it. The box is titled
    // for the writing and the answer is empty.
    EXPECT_EQ(addressmagic(QStringLiteral("JohnDoe"), QStringLiteral("John Doe\r\n1 Main St"), false), QString());
    // janedoe belongs to ja.dat, so the trouble with jo.dat must not reach her.
    EXPECT_EQ(buyeraddresstext(QStringLiteral("janedoe")), std::optional<QString>(QString()))
        << "another buyer's file answers as ever";
}

TEST_F(BuyerFiles, AFileThatCannotBeReadForItsPermissionsIsToldAndLeftAsItIs)
{
    fillbuyershooks();
    addressmagic(QStringLiteral("JohnDoe"), QStringLiteral("John Doe\r\n1 Main St"), false);
    const QByteArray before = fileAt("AddressInfo/jo.dat");
    {
        // The inner block limits how long the file is unreadable. It has to end before the last
        // check reads the file's bytes again.
        const test::UnreadableFile unreadable(appFile(QStringLiteral("AddressInfo/jo.dat")));
        ScriptedDialogHost host;
        host.expectMessage("Error SearchAddress", containing(QStringLiteral("Permission denied")), MsgResult::Ok);
        EXPECT_EQ(buyeraddresstext(QStringLiteral("JohnDoe")), std::nullopt);
        host.expectMessage("Error WriteAddress", containing(QStringLiteral("jo.dat")), MsgResult::Ok);
        // joan has no record of her own, but she shares jo.dat. Taking the unreadable file for an
        // empty one would write a new file with her record alone and lose JohnDoe's.
        EXPECT_EQ(addressmagic(QStringLiteral("joan"), QStringLiteral("Joan\r\n2 Main St"), false), QString());
        // Both scripted boxes are used up here, so none is left to cover for a box opened by the
        // calls that follow.
        EXPECT_EQ(host.pending(), 0);
        // The told forms open no box: the failure comes back to the caller, the answer as above.
        const auto toldBy = [](const auto& step) {
            // The failure is flattened to "title|text", or to an empty string when the step
            // reported none, so a single prefix check covers both that something was told and
            // under which title.
            std::optional<Failure> told;
            step(told);
            return told ? told->title + QLatin1Char('|') + told->text : QString();
        };
        EXPECT_TRUE(toldBy([](auto& told) { EXPECT_EQ(buyeraddresstext(QStringLiteral("JohnDoe"), told), std::nullopt); })
                        .startsWith(QLatin1String("Error SearchAddress|")));
        EXPECT_TRUE(toldBy([](auto& told) { EXPECT_EQ(addressmagic(QStringLiteral("JohnDoe"), QString(), false, told), QString()); })
                        .startsWith(QLatin1String("Error SearchAddress|")));
        EXPECT_TRUE(toldBy([](auto& told) {
                        EXPECT_EQ(addressmagic(QStringLiteral("joan"), QStringLiteral("Joan"), false, told), QString());
                    }).startsWith(QLatin1String("Error WriteAddress|")));
    }
    // The pattern also catches names that merely begin with jo.dat, so a leftover written beside
    // the file would show up in the list.
    EXPECT_EQ(QDir(appFile(QStringLiteral("AddressInfo"))).entryList({"jo.dat*"}), QStringList{"jo.dat"});
    EXPECT_EQ(fileAt("AddressInfo/jo.dat"), before);
}

TEST_F(BuyerFiles, TheNameIndexIsKeyedByNameAndSearchedWithoutLetterCase)
{
    addressmagic(QStringLiteral("annie"), QStringLiteral("Ann Smith\r\n12 Oak Road"), false);
    addressmagic(QStringLiteral("asmith"), QStringLiteral("Ann Smith\r\n12 Oak Road, Apt 2"), false);
    // The key holds 20 characters, and both addresses begin with the same 20, up to "12 Oak Ro".
    // The second store therefore replaces the user ID in the one entry instead of adding another,
    // and annie can no longer be found by name.
    EXPECT_EQ(fileAt("AddressInfo/A_name.idx"), field("ANN SMITH\r\n12 OAK RO", kNameWidth) + field("asmith", kUserIdWidth));
    // The text's first letter chooses the index file, as the names' first letters filed them.
    EXPECT_EQ(namesearch(QStringLiteral("ann sm")), QStringLiteral("asmith"));
    EXPECT_EQ(namesearch(QStringLiteral(" ANN SM ")), QStringLiteral("asmith"));
    // The search compares from the start of the key and opens only the index of the text's first
    // letter. "Smith" therefore looks under S, though a Smith is filed under A.
    EXPECT_EQ(namesearch(QStringLiteral("Smith")), QString());
    EXPECT_EQ(namesearch(QStringLiteral("Jones")), QString());

    // Too short a name is the search window's refusal, its one box; the search itself opens none.
    const std::optional<Failure> refused = nameSearchRefusal(QStringLiteral(" sm "));
    // The length counts after trimming: " sm " has four characters but only two that matter.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->title, QStringLiteral("Insufficient Parameter Supplied"));
    EXPECT_EQ(refused->shownText(), QStringLiteral("You must enter at least 3 characters for a Name Search\r\n"
                                                   "              Name Search is Not Case Sensitive"));
    // Three characters are just enough, so no refusal comes back.
    EXPECT_FALSE(nameSearchRefusal(QStringLiteral("ann")));
    ScriptedDialogHost host;
    // "an" would match the start of ANN SMITH, so the empty answer comes from the length rule. No
    // box is scripted, because the search must stay silent.
    EXPECT_EQ(namesearch(QStringLiteral("an ")), QString());
}

TEST_F(BuyerFiles, TheFlagsGoOnTheBuyersRowsOfTheShownFolderOnly)
{
    Grid& shown = fromgrid();
    // Six rows in which JohnDoe stands at 0, 2 and 5. The others differ by name, by letter case or
    // by having no user ID at all.
    for (const char* userid : {"JohnDoe", "janedoe", "JohnDoe", "", "johndoe", "JohnDoe"})
        storekit::addRecord(shown, {{"UserID", userid}});
    applyaddress(QStringLiteral("JohnDoe"), QStringLiteral("1"));
    applyusernotes(QStringLiteral("JohnDoe"), QStringLiteral("1"));
    applycreditcard(QString(), QStringLiteral("1"));   // nobody's: no row is marked
    const QStringList marked = {"1", "", "1", "", "", "1"};
    EXPECT_EQ(storekit::columnTexts(shown, "AR"), marked);
    EXPECT_EQ(storekit::columnTexts(shown, "UNR"), marked);
    // The row with an empty user ID must not match the empty ID passed above, or rows without a
    // buyer would be flagged as having a card.
    EXPECT_EQ(storekit::columnTexts(shown, "CCR"), QStringList(6, QString()));
    // An empty flag takes the mark off the same rows that got it.
    applyaddress(QStringLiteral("JohnDoe"), QString());
    EXPECT_EQ(storekit::columnTexts(shown, "AR"), QStringList(6, QString()));
}

// ---- cards ---------------------------------------------------------------------------------------

const CreditCardRecord kVisa{QStringLiteral("JohnDoe"), QStringLiteral("4111111111111111"), QStringLiteral("12/27"),
                             QStringLiteral("Visa"), QStringLiteral("call before charging")};

// The record as it may stand on disk: twelve asterisks and the last four digits, with the card
// type readable. Expiry and remark are blank because they go into the secret with the number.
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
    // The secret is filed under "buyer-card:" and the user ID, and holds number, expiry and remark
    // together, so one entry is enough to rebuild the card.
    EXPECT_EQ(cardsecretof(test::memorySecrets().values().value(QStringLiteral("buyer-card:JohnDoe"))),
              (CardSecret{QStringLiteral("4111111111111111"), QStringLiteral("12/27"), QStringLiteral("call before charging")}));
    const CardLookup seen = readcreditcard(QStringLiteral("JohnDoe"));
    EXPECT_EQ(seen.secret, CardLookup::Secret::Found);
    EXPECT_EQ(seen.card.cardnumber, kVisa.cardnumber);
    EXPECT_EQ(seen.card.misc, kVisa.misc);

    // A look-up decides on the file alone; a card with only an expiry is a look-up, not a card.
    CreditCardRecord expiryOnly{QStringLiteral("JohnDoe"), QString(), QStringLiteral("01/30"), QString(), QString()};
    // Without a card number the call stores nothing, even though an expiry was given. It answers
    // from the file: "1" for JohnDoe, empty for JaneDoe, who has no record.
    EXPECT_EQ(creditcardmagic(QStringLiteral("JohnDoe"), expiryOnly, false), QStringLiteral("1"));
    EXPECT_EQ(creditcardmagic(QStringLiteral("JaneDoe"), expiryOnly, false), QString());
    EXPECT_EQ(fileAt("CreditCardData/jo.dat"), maskedVisaRecord());

    // Erased, the record becomes NUL bytes whole and its secret goes; a new card is appended.
    EXPECT_EQ(creditcardmagic(QStringLiteral("JohnDoe"), expiryOnly, true), QString());
    // Erasing a card also wipes the user ID, unlike clearing an address. The record keeps its
    // length, so those behind it stay at their offsets.
    EXPECT_EQ(fileAt("CreditCardData/jo.dat"), QByteArray(kCreditCardRecordLength, '\0'));
    EXPECT_FALSE(test::memorySecrets().values().contains(QStringLiteral("buyer-card:JohnDoe")));
    EXPECT_EQ(creditcardmagic(QStringLiteral("JohnDoe"), expiryOnly, false), QString());
    EXPECT_EQ(creditcardmagic(QStringLiteral("JohnDoe"), kVisa, false), QStringLiteral("1"));
    // The erased place is not used again: the new record goes behind it and the file is then two
    // records long.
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
    // A refusal is reported by the return value alone and leaves the stored values as they were,
    // which is what the callers must check for.
    bool write(const QString& name, const QString& value) override
    {
        if (m_refuses)
            return false;
        m_values.insert(name, value);
        return true;
    }
    bool remove(const QString& name) override { return m_values.remove(name) > 0; }
    // Even a store that accepts a write says here that it will forget it, so the conversion can
    // hold back before it masks a number.
    bool keepsAcrossSessions() const override { return false; }

private:
    bool m_refuses;
    QHash<QString, QString> m_values;
};

// Swaps in a store for one scope and puts the shared one back at its end. It keeps only a
// pointer's worth of trust in the store, so declare it after the store: locals go in reverse
// order, and the store must still exist when this one ends.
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
    // The card is refused by an exception and not by an empty answer, since the store's refusal
    // means that the new number is held nowhere.
    EXPECT_THROW(creditcardmagic(QStringLiteral("JohnDoe"), mastercard, false), CardSecretError);
    // The mask may reach the file only after the store has taken the number. In the other order
    // the file would show a card whose number was lost.
    EXPECT_EQ(fileAt("CreditCardData/jo.dat"), maskedVisaRecord());
}

// Card files of earlier versions: JohnDoe and joe42 in the clear, an erased record between them.
QByteArray clearCardFile()
{
    // The expiry needs no padding because its five characters fill the field. The 15-digit number
    // has a blank in front to fill 16, so reading it back has to trim that blank.
    return kJohnDoeId + field("4111111111111111", kCardNumberWidth) + "12/27" + field("Visa", kCardTypeWidth)
        + field("call before charging", kMiscWidth) + QByteArray(kCreditCardRecordLength, '\0')
        + field("joe42", kUserIdWidth) + field(" 378282246310005", kCardNumberWidth) + "03/26"
        + field("America Express", kCardTypeWidth) + field("", kMiscWidth);
}

TEST_F(BuyerFiles, CardFilesWrittenInTheClearAreProtectedAtStartUpOnce)
{
    // The application folder where the start-up will find it.
    setapppath();
    // The folder is made and the path taken only after the application path is set, because both
    // depend on it.
    QDir().mkpath(appFile(QStringLiteral("CreditCardData")));
    const QString path = appFile(QStringLiteral("CreditCardData/jo.dat"));
    storekit::writeBytes(path, clearCardFile());
    ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
    // If the start had moved the application folder, the checks below would look at a file that it
    // never converted.
    ASSERT_EQ(appFile(QStringLiteral("CreditCardData/jo.dat")), path);

    // The erased record stays between the two cards, so nothing moves. The mask has twelve
    // asterisks for the 15-digit card too, and so does not show how long the number is.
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
    // A second run has to recognise a mask as already converted. Taking it for a number would
    // overwrite the real number in the store with asterisks.
    protectcardfiles();
    EXPECT_EQ(storekit::fileBytes(path), protectedFile);
    EXPECT_EQ(test::memorySecrets().values(), secretsBefore);
}

// Buyers whose user IDs fill or pass the card file's UserID field, each as an earlier version
// filed its card in the clear: the field holds the ID cut to 35 bytes (UTF-8, or 8-bit text).
struct LongIdCard {
    const char* name;
    QString userid;
    QByteArray useridField; // as the earlier version wrote it
    // What a look-up with the whole user ID has to give back after the conversion, whatever the
    // file's field could hold of the ID.
    CardSecret secret;
};

std::vector<LongIdCard> longIdCards()
{
    // 38 characters, so even at one byte each the ID passes the field. Its record holds the first
    // 35 in 8-bit text.
    const QString accented = QStringLiteral("renee.") + QChar(0xe9) + QStringLiteral("lise.marchand-dubois@exemple.fr");
    // 34 characters would fit as 8-bit text, but in UTF-8 they take 36 bytes, so this ID is cut
    // although it is shorter than the field.
    const QString umlauts = QStringLiteral("m\u00fcller.") + QString(26, QLatin1Char('k')) + QStringLiteral("\u00f6");
    // Each entry cuts its ID differently. With 34 "u" before an "ü", bytes 35 and 36 would be
    // needed for the letter, so only the "u" remain. With 34 "b" before a blank, the field ends in
    // a blank that trimming would drop. The remarks with a comma and with accents check that a
    // secret's text survives being stored and read.
    return {
        {"an e-mail address of a sale outside eBay", QStringLiteral("margaret.fitzgerald-ohara@example-shop.co.uk"),
         "margaret.fitzgerald-ohara@example-s", {"4111111111111111", "12/27", "call first"}},
        {"exactly as long as the field", QString(35, QLatin1Char('e')), QByteArray(35, 'e'),
         {"5500000000000004", "01/28", ""}},
        {"a two-byte character across the field's end", QString(34, QLatin1Char('u')) + QChar(0xfc) + QStringLiteral("ber"),
         field(QByteArray(34, 'u'), kUserIdWidth), {"378282246310005", "03/26", "Amex, gold"}},
        {"an 8-bit record of an accented ID", accented, accented.left(35).toLatin1(),
         {"6011111111111117", "07/29", "r\xc3\xa9sum\xc3\xa9"}},
        {"a blank at the field's end", QString(34, QLatin1Char('b')) + QStringLiteral(" and co"),
         QByteArray(34, 'b') + ' ', {"30569309025904", "11/30", ""}},
        // 34 characters, 36 bytes in UTF-8: the field kept the first 33, accents and all.
        {"a UTF-8 record of an accented ID cut at the field's end", umlauts, umlauts.left(33).toUtf8(),
         {"4242424242424242", "05/28", ""}},
    };
}

// Leaves out the user ID and the card type, which come from the file, so that what came from the
// store can be compared alone.
CardSecret secretShown(const CardLookup& seen)
{
    return {seen.card.cardnumber, seen.card.expires, seen.card.misc};
}

QByteArray clearCardRecord(const LongIdCard& card)
{
    return field(card.useridField, kUserIdWidth) + field(card.secret.number.toUtf8(), kCardNumberWidth)
        + field(card.secret.expires.toUtf8(), kExpiresWidth) + field("Visa", kCardTypeWidth)
        + field(card.secret.misc.toUtf8(), kMiscWidth);
}

TEST_F(BuyerFiles, CardsOfUserIdsLongerThanTheFieldAreReadBackWholeAfterTheStartUpConversion)
{
    const std::vector<LongIdCard> cards = longIdCards();
    for (const LongIdCard& card : cards) {
        const QString path = buyerfilepath(BuyerFile::CreditCard, card.userid);
        // The record is added behind whatever the file already holds, so IDs that share a file
        // would not overwrite each other.
        storekit::writeBytes(path, storekit::fileBytes(path) + clearCardRecord(card));
    }
    protectcardfiles();
    for (const LongIdCard& card : cards) {
        SCOPED_TRACE(card.name);
        const CardLookup seen = readcreditcard(card.userid);
        // Stops here if no record is found, since the checks below would then speak about an empty
        // card.
        ASSERT_EQ(seen.found, BuyerFound::Record);
        EXPECT_EQ(seen.secret, CardLookup::Secret::Found);
        EXPECT_EQ(secretShown(seen), card.secret);
        // Looks at the raw bytes behind the 35 of the user ID. The look-up above shows the full
        // number and so cannot prove that the file no longer holds it.
        EXPECT_TRUE(iscardnumbermasked(findbuyerrecord(BuyerFile::CreditCard, card.userid).bytes.mid(kUserIdWidth, kCardNumberWidth)));
    }

    // The card window stores, shows and erases such a card under the same name as the conversion.
    const LongIdCard& first = cards.front();
    CreditCardRecord renewed{first.userid, QStringLiteral("4000056655665556"), QStringLiteral("02/31"),
                             QStringLiteral("Visa"), QStringLiteral("renewed")};
    // The 44-character ID is passed whole, while the conversion knew only the 35 characters in the
    // file. Both must arrive at the same secret, or the old number would stay behind under a
    // second name.
    EXPECT_EQ(creditcardmagic(first.userid, renewed, false), QStringLiteral("1"));
    EXPECT_EQ(secretShown(readcreditcard(first.userid)), (CardSecret{renewed.cardnumber, renewed.expires, renewed.misc}));
    EXPECT_EQ(creditcardmagic(first.userid, CreditCardRecord(), true), QString());
    EXPECT_EQ(readcreditcard(first.userid).found, BuyerFound::None);
    // Goes through the whole store and not just one name, so a number left under another spelling
    // of the ID is found too. Texts that hold no card count as an empty number.
    for (const QString& text : test::memorySecrets().values()) {
        const QString number = cardsecretof(text).value_or(CardSecret()).number;
        EXPECT_NE(number, first.secret.number);
        EXPECT_NE(number, renewed.cardnumber);
    }
}

TEST_F(BuyerFiles, ACardFiledUnderItsCutOrItsWholeUserIdIsFoundAndErasedWhole)
{
    // Masked records whose secrets lie where earlier versions put them: the start-up conversion
    // under the ID as the file held it (cut, or the 8-bit text's first 35 characters), the card
    // window under the whole ID.
    const std::vector<LongIdCard> cards = longIdCards();
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "filed under the cut ID" : "filed under the whole ID");
        buyerskit::freshBuyerFolders();
        // The store is emptied between the rounds, so secrets from the first cannot answer for the
        // second.
        test::memorySecrets().clear();
        for (const LongIdCard& card : cards) {
            const QString path = buyerfilepath(BuyerFile::CreditCard, card.userid);
            storekit::writeBytes(path, storekit::fileBytes(path)
                                           + creditcardrecordbytes({card.userid, card.secret.number, QString(),
                                                                    QStringLiteral("Visa"), QString()}));
            // The cut name is taken by building the clear record and reading its ID field back.
            // The first card is thus filed under "margaret.fitzgerald-ohara@example-s", while the
            // other round uses the full address.
            const QString filedUnder = cut ? fieldvalue(creditcardrecordof(clearCardRecord(card)).userid) : card.userid;
            test::memorySecrets().write(QStringLiteral("buyer-card:") + filedUnder, cardsecrettext(card.secret));
        }
        for (const LongIdCard& card : cards) {
            SCOPED_TRACE(card.name);
            const CardLookup seen = readcreditcard(card.userid);
            EXPECT_EQ(seen.secret, CardLookup::Secret::Found);
            EXPECT_EQ(secretShown(seen), card.secret);
            EXPECT_EQ(creditcardmagic(card.userid, CreditCardRecord(), true), QString());
        }
        // Erasing must remove the secret under whichever name it was found. Removing only the
        // usual name would leave numbers that no record points to.
        EXPECT_TRUE(test::memorySecrets().values().isEmpty()) << "no card number stays behind in the store";
    }
}

TEST_F(BuyerFiles, ACardFileThatCannotBeWrittenAtTheStartIsAnsweredOnceAndLeftAsItIs)
{
    const QString path = appFile(QStringLiteral("CreditCardData/jo.dat"));
    storekit::writeBytes(path, clearCardFile());
    ScriptedDialogHost host; // the start shows what comes back; the conversion opens no box
    // Saving now fails at its rename step, so the new contents never take the old file's place.
    test::FailureGuard full = test::failingSaves(SaveStep::Rename);
    const std::vector<Failure> told = protectcardfiles();
    full.reset();
    // The file holds two clear cards, yet one failure comes back: a file is saved as a whole, so
    // its cards do not each report.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, QStringLiteral("Error Updating CreditCard Info"));
    // The clear numbers must still be there, because the masked file did not replace them.
    EXPECT_EQ(storekit::fileBytes(path), clearCardFile());
}

TEST_F(BuyerFiles, CardFilesStayAsTheyAreWhileNoStoreKeepsTheirNumbers)
{
    const QString path = appFile(QStringLiteral("CreditCardData/jo.dat"));
    storekit::writeBytes(path, clearCardFile());
    // The two stores fail in different ways: one accepts the write but forgets it after the
    // session, the other does not accept it at all. Neither may lead to a masked file.
    for (const bool refuses : {false, true}) {
        SCOPED_TRACE(refuses ? "the store refuses" : "the store keeps the session only");
        FickleSecretStore store(refuses);
        // Declared after the store, so each round puts the shared store back before its own store
        // is destroyed.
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
    // Emptying the store behind the file's back leaves a masked record without its number.
    test::memorySecrets().clear();
    CardLookup seen = readcreditcard(QStringLiteral("JohnDoe"));
    EXPECT_EQ(seen.secret, CardLookup::Secret::Missing);
    // The mask is shown as it stands in the file, so the user still sees the last four digits of
    // the card.
    EXPECT_EQ(seen.card.cardnumber, QStringLiteral("************1111"));

    class SilentStore final : public SecretStore
    {
    public:
        std::optional<QString> read(const QString&) override { return std::nullopt; }
        bool write(const QString&, const QString&) override { return false; }
        bool remove(const QString&) override { return false; }
        // A read without a value cannot tell a missing entry from a store that did not respond, so
        // the difference has to come from this call.
        Lookup lookup(const QString&) override { return {Found::NoAnswer, {}}; }
    } silent;
    const InstalledStore installed(silent);
    // The card is reported as unknown and not as missing: its number may still be in the store, so
    // nothing should treat it as lost.
    EXPECT_EQ(readcreditcard(QStringLiteral("JohnDoe")).secret, CardLookup::Secret::NoAnswer);
}

} // namespace
} // namespace bm::buyerfiles_test
