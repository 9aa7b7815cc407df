#include "letterkit.h"

#include "core/storekit.h"

#include "buyers/letterfill.h"
#include "buyers/sentletters.h"
#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/storetransaction.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicetransfer.h"
#include "platform/dialogs.h"
#include "support/smtpserver.h"
#include "support/standins.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>

namespace bm::letterkill_test {
namespace {

const QString kCurrent = QStringLiteral("ST-Current & Recent");
const QString kLetter = QStringLiteral("Item Shipped");
const QStringList kKeys = {"501", "502"};

int sentTo(const test::LocalSmtpServer& server, const QString& recipient)
{
    int count = 0;
    for (const QJsonObject& m : server.messages())
        count += m.value(QStringLiteral("to")).toString() == recipient;
    return count;
}

// The seller in the program started again: a letter the journal knows is sent again only when the
// server does not have it, as a seller who looked into his sent mail would answer; every other box
// is answered as its first button answers. The questions asked are written to `asked`, one a line.
MsgResult sellersanswer(const test::LocalSmtpServer& server, const QString& recipient, const QString& asked,
                        const QString& title, MsgButtons buttons)
{
    if (title != QLatin1String("Letter Already Sent") && title != QLatin1String("Letter May Have Been Sent"))
        return msgAnswers(buttons).front();
    QFile file(asked);
    if (file.open(QIODevice::Append))
        file.write(title.toUtf8() + '\n');
    return sentTo(server, recipient) > 0 ? MsgResult::No : MsgResult::Yes;
}

// The run, in a process of its own as the program would make it: started again (the store's
// recovery first), "Current & Recent" shown, the buyer's invoice opened, the letter sent from its
// Send Email button, and Next writing the rows back. A buyer whose records left "Current &
// Recent" has nothing to send again. Ends the process: 0 when the run ended as it should.
[[noreturn]] void letterRun(const test::LocalSmtpServer& server, const QString& recipient, const QString& asked)
{
    UnattendedDialogHost seller([&](const QString& title, MsgButtons buttons) {
        return sellersanswer(server, recipient, asked, title, buttons);
    });
    installDialogHost(&seller);
    recoverStoreTransaction();
    g().currentfolderkey = kCurrent;
    if (!loadfolder(kCurrent))
        _exit(3);
    if (fromgrid().Rows() < 2)
        _exit(0);
    invoiceform& form = getinvoiceform();
    form.initialize();
    for (int r = 1; r < fromgrid().Rows(); ++r) {
        std::optional<Failure> told;
        copyrecordtoinvoicegrid(form.items(), fromgrid(), r, kCurrent, true, QStringLiteral("test"), told);
    }
    form.activatestuff();
    form.show();
    invoiceg().emailtype = kLetter;
    form.Toolbar1_ButtonClick(QStringLiteral("Send Email"));
    form.Toolbar1_ButtonClick(QStringLiteral("Next"));
    _exit(form.changed ? 4 : 0);
}

// A letter sent from the invoice window is killed at random moments; the program starts again and
// the seller sends the same letter for the same invoice. Whatever the moment, the buyer gets the
// letter exactly once, the records end in the letter's folder with its status, and the journal
// forgets the letter once they are stored. What the journal said after the kill always holds.
TEST(LetterKills, AKilledSendThenTheSameSendAgainMailsOnceAndStoresTheStatus)
{
    // A fork copies one thread: another one's locks would stay held in the child for ever.
    const int threads = static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    ASSERT_LE(threads, 1) << "run alone (ctest's letter_kills): earlier tests left " << threads << " threads";
    test::LocalSmtpServer server;
    ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
    const int runs = qEnvironmentVariableIntValue("BM_LETTER_KILLS") > 0 ? qEnvironmentVariableIntValue("BM_LETTER_KILLS")
                                                                          : 50;
    // The font the item list measures with is found once, before the first process is forked.
    arialwidth()(QStringLiteral("warm"));
    // The runs' application folders in memory where there is such a place: the synced saves of a
    // run cost no disk, so that many runs take seconds.
    const QTemporaryDir folders(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/bm-letterkill-XXXXXX")
                                                                         : test::dataHome() + QStringLiteral("/runs-XXXXXX"));
    ASSERT_TRUE(folders.isValid());
    std::mt19937 random(20240305);
    std::chrono::microseconds whole{0};
    int journalled[3] = {0, 0, 0};
    int questions = 0;
    for (int run = -1; run < runs; ++run) {
        SCOPED_TRACE(run);
        // Each run its own application folder and buyer; run -1 times an unkilled run.
        const QString recipient = QStringLiteral("run%1@example.net").arg(run + 1);
        test::resetTestHooks();
        letterkit::readyForLetters(server.port(), QStringLiteral("buyer%1").arg(run + 1), recipient,
                                   folders.filePath(QStringLiteral("run%1").arg(run + 1)));
        g().currentfolderkey = kCurrent;
        ASSERT_TRUE(savefolder(kCurrent));
        const QString asked = g().apppath + QStringLiteral("/asked.txt");
        // The child tells each step of the letter's journal on the pipe as it is made durable.
        const auto child = [&](int steps) {
            setSentLetterProbeForTests([steps](const SentLetter&) {
                const char byte = 1;
                if (write(steps, &byte, 1) != 1)
                    _exit(5);
            });
            letterRun(server, recipient, asked);
        };

        if (run < 0) {
            const auto start = std::chrono::steady_clock::now();
            ASSERT_TRUE(storekit::runKilledChild(child, 0, -1));
            whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            ASSERT_EQ(sentTo(server, recipient), 1);
            continue;
        }
        // Killed at a random moment after a random one of the journal's steps (none: from the start),
        // so that the kills fall before, inside and after the send alike.
        // Most kills come within a few milliseconds of the step, where the mail is on its way.
        std::uniform_int_distribution<int> step(0, 3);
        std::uniform_int_distribution<long> soon(0, 4000);
        std::uniform_int_distribution<long> later(0, whole.count() / 3);
        const long delay = run % 4 == 3 ? later(random) : soon(random);
        ASSERT_TRUE(storekit::runKilledChild(child, step(random), static_cast<int>(delay)));

        // What the journal says after the kill holds for what reached the server.
        const int before = sentTo(server, recipient);
        recoverStoreTransaction();
        const std::optional<SentLetter> known = findsentletter(kLetter, kKeys);
        if (known) {
            ++journalled[static_cast<int>(known->state)];
            if (known->state == EffectState::Planned) {
                EXPECT_EQ(before, 0) << "recorded as not handed over, but the server has it";
            }
            if (known->state == EffectState::Confirmed) {
                EXPECT_EQ(before, 1) << "recorded as sent, but the server does not have it";
            }
        } else {
            // No letter on its way: none was begun, or its records were stored.
            EXPECT_EQ(before, QFile::exists(folderfilepath(QStringLiteral("ST-") + kLetter)) ? 1 : 0);
        }

        ASSERT_TRUE(storekit::runKilledChild(child, 0, -1));
        EXPECT_EQ(sentTo(server, recipient), 1);
        QFile questionsAsked(asked);
        if (questionsAsked.open(QIODevice::ReadOnly)) {
            const QByteArray lines = questionsAsked.readAll();
            questions += static_cast<int>(lines.count('\n'));
            // Only a letter the journal knew as on its way is asked about.
            EXPECT_TRUE(known && known->state != EffectState::Planned) << lines.constData();
        }
        const std::unique_ptr<Grid> shipped = recordskit::folderOnDisk(kLetter);
        ASSERT_TRUE(shipped);
        EXPECT_EQ(recordskit::keysOf(shipped.get()), kKeys);
        EXPECT_EQ(shipped->text(1, QStringLiteral("Status")), kLetter);
        EXPECT_EQ(recordskit::keysOf(recordskit::folderOnDisk(QStringLiteral("Current & Recent")).get()), QStringList());
        // Killed between storing the records and forgetting the letter, the journal still names it
        // as sent: a later send for those records finds their status stored since and is not held.
        const std::optional<SentLetter> left = findsentletter(kLetter, kKeys);
        EXPECT_TRUE(!left || left->state == EffectState::Confirmed);
    }
    // The kills met the letter in each of its recorded states.
    std::cout << "journal after the kills: sending " << journalled[0] << ", may have left " << journalled[1]
              << ", sent " << journalled[2] << "; questions " << questions << '\n';
    EXPECT_GT(journalled[0], 0);
    EXPECT_GT(journalled[1] + journalled[2], 0);
}

} // namespace
} // namespace bm::letterkill_test
