/*
 * Checks that a buyer's address, notes and card flags follow from what the buyer files hold, and
 * that looking them up leaves those files' bytes alone. The one test writes records for several
 * buyers, erases one buyer's again, then sends a table of user IDs through lookUpBuyerFlags
 * between two snapshots of the files. It ends by putting a set of flags into a grid row. The fresh
 * store and the filled hooks have to come before the first record is written.
 */
#include "buyerskit.h"

#include "buyers/buyerfiles.h"
#include "buyers/buyershooks.h"
#include "core/buyerflags.h"
#include "core/recordgrids.h"

#include <QDirIterator>

#include <gtest/gtest.h>

#include <map>

namespace bm::buyerflags_test {
namespace {

// Every buyer file that holds records, with its bytes (a look-up makes the empty file it searches).
std::map<QString, QByteArray> buyerRecordBytes()
{
    std::map<QString, QByteArray> files;
    QDirIterator it(g().apppath, {QStringLiteral("*.dat"), QStringLiteral("*.idx")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Empty files are left out, so one that a look-up merely creates does not make the
        // snapshots differ, while a file gaining its first byte does.
        if (const QByteArray bytes = storekit::fileBytes(path); !bytes.isEmpty())
            files[path] = bytes;
    }
    return files;
}

TEST(BuyerFlags, ARecordsFlagsAreWhatTheBuyerFilesHoldOfItsBuyerAndTheLookUpChangesNothing)
{
    buyerskit::freshBuyerFolders();
    fillbuyershooks();
    const CreditCardRecord card{QString(), QStringLiteral("4111111111111111"), QStringLiteral("12/27"),
                                QStringLiteral("Visa"), QString()};
    addressmagic(QStringLiteral("ann"), QStringLiteral("Ann Lee\r\n1 Main St"), false);
    usernotesmagic(QStringLiteral("bob"), QStringLiteral("pays late"), false);
    creditcardmagic(QStringLiteral("cyd"), card, false);
    // Both buyers get the same three records, so the erasing below is all that separates dee's
    // three flags from eve's none.
    for (const char* buyer : {"dee", "eve"}) {
        addressmagic(QString::fromUtf8(buyer), QStringLiteral("Dee Eve\r\n2 Oak Rd"), false);
        usernotesmagic(QString::fromUtf8(buyer), QStringLiteral("a regular"), false);
        creditcardmagic(QString::fromUtf8(buyer), card, false);
    }
    // Erased records stay in their files with nothing in them: no flag.
    addressmagic(QStringLiteral("eve"), QString(), true);
    usernotesmagic(QStringLiteral("eve"), QString(), true);
    creditcardmagic(QStringLiteral("eve"), CreditCardRecord{}, true);
    // Taken after the erasures, so that only the look-ups lie between this snapshot and the
    // comparison.
    const std::map<QString, QByteArray> before = buyerRecordBytes();

    const struct {
        const char* name;
        const char* userid;
        BuyerRecordFlags flags;
    } cases[] = {
        {"no record", "zed", {}},
        {"an address only", "ann", {"1", "", ""}},
        {"notes only", "bob", {"", "1", ""}},
        {"a card only", "cyd", {"", "", "1"}},
        {"all three", "dee", {"1", "1", "1"}},
        {"blanks around the user ID", "  dee ", {"1", "1", "1"}},
        {"another letter case is another buyer", "DEE", {}},
        {"records erased", "eve", {}},
        {"no user ID", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BuyerRecordFlags flags = lookUpBuyerFlags(QString::fromUtf8(c.userid));
        EXPECT_EQ(flags.address, c.flags.address);
        EXPECT_EQ(flags.notes, c.flags.notes);
        EXPECT_EQ(flags.card, c.flags.card);
    }
    EXPECT_EQ(buyerRecordBytes(), before);

    // A row takes all three.
    Grid& from = fromgrid();
    // All three cells start at "1", so the empty flags have to clear AR and CCR rather than skip
    // them.
    const int row = storekit::addRecord(from, {{"AR", "1"}, {"UNR", "1"}, {"CCR", "1"}});
    setBuyerFlags(from, row, {"", "1", ""});
    EXPECT_EQ(storekit::cell(from, row, "AR"), QString());
    EXPECT_EQ(storekit::cell(from, row, "UNR"), QStringLiteral("1"));
    EXPECT_EQ(storekit::cell(from, row, "CCR"), QString());
}

} // namespace
} // namespace bm::buyerflags_test
