#include "networkkit.h"

#include "core/storetransaction.h"
#include "netexchange/networkexchange.h"
#include "netexchange/ui/networksetupform.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"
#include "support/smtpserver.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <vector>

// One failure, one box: the network's Export and Import, started as the seller starts them from the
// menu, under a mail that does not go, a failed save, a foreign file or a folder that cannot be
// read, show the one box that says what went wrong, and nothing for that failure after it.
namespace bm::netexchange_test {
namespace {

using test::containing;
using test::FailureGuard;
using test::OneBoxRow;
using test::ScriptedDialogHost;

class NetworkOneBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
        useCopy(QStringLiteral("onebox"), server.port());
    }
    // Two of three records selected in "Current & Recent".
    static void twoSelected()
    {
        showCurrent({{{"Key", "7"}, {"Item #", "111"}, {"UserID", "amy"}},
                     {{"Key", "8"}, {"Item #", "222"}, {"UserID", "bob"}},
                     {{"Key", "9"}, {"Item #", "333"}, {"UserID", "cy"}}});
        fromgrid().setSelectedRows({rowOfKey("7"), rowOfKey("8")});
    }
    static void exportAskedFirst(ScriptedDialogHost& host)
    {
        host.expectMessage("Confirm Export Data", "Export 2 Selected Records to Network Data?", MsgResult::Yes);
    }
    // A network file of this copy's records, written by an export to `path`.
    QString networkFileOfTwo()
    {
        twoSelected();
        ScriptedDialogHost host;
        exportAskedFirst(host);
        host.expectMessage("Network Data Exported", "2 Records Exported", MsgResult::Ok);
        exportNetworkCommand();
        EXPECT_EQ(host.pending(), 0);
        const QString kept = g().apppath + QStringLiteral("/sent.dat");
        EXPECT_TRUE(QFile::rename(networkdatapath(), kept));
        return kept;
    }

    test::LocalSmtpServer server;
};

TEST_F(NetworkOneBox, ExportAndImportShowOneBoxForEachFailure)
{
    const QString sent = networkFileOfTwo();
    // A table file whose first row is not the record keys.
    const QString foreign = g().apppath + QStringLiteral("/foreign.dat");
    Grid other;
    other.setCols(2);
    other.setRows(2);
    other.setTextMatrix(0, 0, QStringLiteral("Name"));
    other.setTextMatrix(0, 1, QStringLiteral("Phone"));
    saveTableFile(foreign, other);
    int restoresOffered = 0;
    const auto importAskedFirst = [](const QString& path) {
        return [path](ScriptedDialogHost& host) { host.expectOpenFile(path, "Locate Brindlemark Network.dat File"); };
    };
    const std::vector<OneBoxRow> rows = {
        // The mail's own box is not shown: its reason is in the one that says where the records are.
        // The summary of the export that did reach Network.dat follows, as it always has.
        {"Export: the mail server cannot be reached",
         [] {
             twoSelected();
             // Nothing listens on port 1.
             savemailsettings(MailSettings{QStringLiteral("127.0.0.1"), 1, SmtpSecurity::None, QString()}, std::nullopt);
         },
         exportAskedFirst, [] { return FailureGuard(); }, exportNetworkCommand, kNotSentTitle,
         containing("were not sent.\r\n\r\nError #"),
         [](ScriptedDialogHost& host) {
             host.expectMessage("Network Data Exported", "2 Records Exported", MsgResult::Ok);
         }},
        {"Export: the outbox cannot be written", twoSelected, exportAskedFirst,
         [] { return test::failingSaves(SaveStep::Rename); }, exportNetworkCommand, kExportErrorTitle,
         containing("network.outbox"), {}},
        // The store's commit fails: its box alone, with no export box after it.
        {"Export: the folder's change cannot be written", twoSelected, exportAskedFirst,
         [] {
             return test::whileInForce(
                 [] {
                     setCommitProbe([](CommitStep step, int) {
                         if (step == CommitStep::Switch)
                             throw TableFileError(TableFileError::Kind::Unwritable, QStringLiteral("Current___Recent.dat"),
                                                  QStringLiteral("the disk is full"));
                     });
                 },
                 [] { setCommitProbe({}); });
         },
         exportNetworkCommand, "Error Saving Data", containing("the disk is full"), {}},
        {"Import: the file is no network data file", {}, importAskedFirst(foreign),
         [] { return FailureGuard(); }, importNetworkCommand, kImportErrorTitle,
         containing("is no Brindlemark network data file"), {}},
        {"Import: \"Current & Recent\" cannot be read while another folder is shown",
         [&restoresOffered] {
             hooks().archive.restoredata.fill([&restoresOffered] { ++restoresOffered; });
             g().currentfolderkey = QStringLiteral("ST-Paid");
             ASSERT_TRUE(loadfolder(g().currentfolderkey));
         },
         [&](ScriptedDialogHost& host) {
             importAskedFirst(sent)(host);
             host.expectMessage("Confirm Import Data", "Import 2 Records?", MsgResult::Yes);
         },
         [] { return test::unreadable(folderfilepath(kCurrent)); }, importNetworkCommand, "Error Loading Data :(",
         containing("Permission denied"), {}},
    };
    for (const OneBoxRow& row : rows)
        test::runOneBoxRow(row);
    EXPECT_EQ(restoresOffered, 1) << "the folder that could not be read offers the backup's restore once";
}

// The recipient is chosen before the records leave their folder: a seller who leaves the question
// open has every record where it was.
TEST_F(NetworkOneBox, TheRecipientIsAskedWhileTheRecordsAreStillInTheirFolder)
{
    twoSelected();
    storekit::writeBytes(g().apppath + QStringLiteral("/Config/networkrecipients.txt"), "other.copy@example.net\n");
    const QByteArray before = storekit::fileBytes(folderfilepath(kCurrent));
    ScriptedDialogHost host;
    exportAskedFirst(host);
    host.expectInput("Network Data Email Recipient", QStringLiteral("other.copy@example.net"))
        .whenShown([&before] {
            EXPECT_EQ(storekit::fileBytes(folderfilepath(kCurrent)), before);
            EXPECT_FALSE(QFileInfo::exists(g().apppath + QStringLiteral("/Data/network.outbox")));
        });
    host.expectMessage("Network Data Exported", "2 Records Exported", MsgResult::Ok);
    exportNetworkCommand();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(column(networkdatapath(), "Key"), QStringList({"7", "8"}));
    EXPECT_EQ(server.messages().size(), 1u);
}

} // namespace
} // namespace bm::netexchange_test
