#include "networkkit.h"

#include "core/storekit.h"

#include "buyers/buyerfiles.h"
#include "buyers/buyershooks.h"
#include "buyers/mailsettings.h"
#include "core/appfolders.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "netexchange/networkexchange.h"
#include "netexchange/ui/networksetupform.h"
#include "platform/clock.h"
#include "platform/grid.h"
#include "platform/savefile.h"
#include "platform/sha256.h"
#include "platform/tablefile.h"
#include "support/filesizelimit.h"
#include "support/scripteddialoghost.h"
#include "support/smtpserver.h"
#include "support/testenv.h"

#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <optional>

namespace bm::netexchange_test {
namespace {

using storekit::Cells;
using test::containing;
using test::ScriptedDialogHost;

class NetworkExchange : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString(); }

    // The sender's three records; the buyer "amy & co" has a stored address and note.
    void readySender()
    {
        useCopy(QStringLiteral("sender"), server.port());
        ASSERT_EQ(hooks().buyers.addressmagic(QStringLiteral("amy & co"), QStringLiteral("Amy <Smith>\r\n1 Elm St #4"),
                                              true),
                  QStringLiteral("1"));
        ASSERT_EQ(hooks().buyers.usernotesmagic(QStringLiteral("amy & co"), QStringLiteral("pays \"fast\""), true),
                  QStringLiteral("1"));
        showCurrent({{{"Key", "7"}, {"Item #", " 111 "}, {"UserID", "amy & co"}, {"AR", "1"}, {"UNR", "1"},
                      {"Status", "payment received"}, {"ES", "3"}, {"Store", "0"},
                      {"Auction End", "Mar-01-2024 18:00:00"}},
                     {{"Key", "8"}, {"Item #", "222"}, {"UserID", "bob"}, {"Status", "Paid?"}, {"ES", "0"}},
                     {{"Key", "9"}, {"Item #", "333"}, {"UserID", "cy"}}});
        fromgrid().setSelectedRows({rowOfKey("7"), rowOfKey("8")});
    }
    static void exportSelected(const char* mailOutcome = nullptr)
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Export Data", "Export 2 Selected Records to Network Data?", MsgResult::Yes);
        // A mail that did not go is one box: where the records are, with the mail's reason in it.
        if (mailOutcome)
            host.expectMessage(kNotSentTitle, containing(mailOutcome), MsgResult::Ok);
        host.expectMessage("Network Data Exported", "2 Records Exported", MsgResult::Ok);
        exportNetworkCommand();
    }
    // The attachment of the one mail the server took, saved where the receiving seller keeps it.
    QString receivedFile()
    {
        const std::vector<QJsonObject> messages = server.messages();
        EXPECT_EQ(messages.size(), 1u);
        if (messages.empty())
            return QString();
        const QJsonArray attachments = messages[0].value(QStringLiteral("attachments")).toArray();
        EXPECT_EQ(attachments.size(), 1);
        const QJsonObject file = attachments.at(0).toObject();
        EXPECT_EQ(file.value(QStringLiteral("name")).toString(), QStringLiteral("Network.dat"));
        const QString path = test::dataHome() + QStringLiteral("/downloads/Network.dat");
        QDir().mkpath(QFileInfo(path).path());
        storekit::writeBytes(path, QByteArray::fromBase64(file.value(QStringLiteral("content")).toString().toLatin1()));
        return path;
    }
    static void importFile(const QString& path, int records, MsgResult again = MsgResult::Cancel)
    {
        ScriptedDialogHost host;
        host.expectOpenFile(path, "Locate Brindlemark Network.dat File");
        host.expectMessage("Confirm Import Data", "Import " + QString::number(records) + " Records?", MsgResult::Yes);
        if (again != MsgResult::Cancel)
            host.expectMessage("Network Data Imported Before", containing("Import its"), again);
        if (again != MsgResult::No)
            host.expectMessage("Network Data Imported", QString::number(records) + " Records Imported", MsgResult::Ok);
        importNetworkCommand();
    }

    test::LocalSmtpServer server;
};

TEST_F(NetworkExchange, ExportedRecordsLeaveTheSenderAndArriveInTheOtherCopyThroughTheMail)
{
    readySender();
    exportSelected();

    // The sender: the records left, the file holds them with the buyer's texts instead of flags.
    EXPECT_EQ(column(folderfilepath(kCurrent), "Key"), QStringList({"9"}));
    const std::unique_ptr<Grid> file = storekit::readFolderFile(networkdatapath());
    EXPECT_EQ(file->rowTexts(0), SaleRecordKeys());
    EXPECT_EQ(storekit::columnTexts(*file, "Key"), QStringList({"7", "8"}));
    EXPECT_EQ(storekit::columnTexts(*file, "Item #"), QStringList({"111", "222"}));
    EXPECT_EQ(storekit::columnTexts(*file, "AR"),
              QStringList({QStringLiteral("Amy <Smith>\r\n1 Elm St #4").leftJustified(105, QLatin1Char(' ')), ""}));
    EXPECT_EQ(storekit::columnTexts(*file, "UNR"), QStringList({"pays \"fast\"", ""}));
    const std::vector<QJsonObject> mails = server.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].value(QStringLiteral("subject")).toString(), QStringLiteral("Brindlemark Data - Mar-15-2024 10:00:00"));
    EXPECT_EQ(mails[0].value(QStringLiteral("body")).toString().trimmed(), QStringLiteral("2 Records Attached"));
    const QByteArray sent = storekit::fileBytes(networkdatapath());

    // The receiver, with the transfer to the status folders on.
    const QString path = receivedFile();
    EXPECT_EQ(storekit::fileBytes(path), sent);
    useCopy(QStringLiteral("receiver"), server.port());
    settings().networkautotransfer = 1;
    showCurrent({{{"Key", "1"}, {"Item #", "900"}}});
    importFile(path, 2);

    // "payment received" goes to the status table's folder, spelt as the table spells it; a status
    // without a folder stays. Every record has a key of this copy.
    EXPECT_EQ(column(folderfilepath(kCurrent), "Item #"), QStringList({"222", "900"}));
    EXPECT_EQ(column(folderfilepath(QStringLiteral("ST-Payment Received")), "Item #"), QStringList({"111"}));
    EXPECT_EQ(column(folderfilepath(QStringLiteral("ST-Payment Received")), "Status"),
              QStringList({"Payment Received"}));
    EXPECT_EQ(column(folderfilepath(QStringLiteral("ST-Payment Received")), "AR"), QStringList({"1"}));
    EXPECT_EQ(column(folderfilepath(QStringLiteral("ST-Payment Received")), "UNR"), QStringList({"1"}));
    const QStringList newKeys = column(folderfilepath(kCurrent), "Key") + column(folderfilepath(QStringLiteral("ST-Payment Received")), "Key");
    for (const QString& key : newKeys)
        EXPECT_FALSE(key == "7" || key == "8") << key.toStdString();
    EXPECT_EQ(buyeraddresstext(QStringLiteral("amy & co")).value_or(QString()),
              QStringLiteral("Amy <Smith>\r\n1 Elm St #4"));
    EXPECT_EQ(buyernotestext(QStringLiteral("amy & co")).value_or(QString()).trimmed(),
              QStringLiteral("pays \"fast\""));
    // The ended sale is registered, the running one not.
    EXPECT_EQ(column(g().apppath + QStringLiteral("/Data/Ended.dat"), "Item #"), QStringList({"111"}));
}

// A large folder saves a few changed rows through its change journal; the export's outbox is no
// folder row, so the export is written whole and the records still reach the file and the mail.
TEST_F(NetworkExchange, AnExportFromAFolderWhoseSavesGoToTheChangeJournalStillSendsItsRecords)
{
    struct JournalEverySave {
        JournalEverySave() { setFolderJournalMinimumForTests(0); }
        ~JournalEverySave() { setFolderJournalMinimumForTests(-1); }
    } journal;
    readySender();
    // Enough other records that two leaving stay a small change of the folder.
    for (int i = 100; i < 140; ++i) {
        const QByteArray n = QByteArray::number(i);
        storekit::addRecord(fromgrid(), {{"Key", n.constData()}, {"Item #", n.constData()}});
    }
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_TRUE(loadfolder(kCurrent));
    fromgrid().setSelectedRows({rowOfKey("7"), rowOfKey("8")});

    exportSelected();

    EXPECT_EQ(storekit::columnTexts(*storekit::readFolderFile(networkdatapath()), "Key"), QStringList({"7", "8"}));
    EXPECT_EQ(server.messages().size(), 1u);
    const QStringList left = column(folderfilepath(kCurrent), "Key");
    EXPECT_EQ(left.size(), 41);
    EXPECT_FALSE(left.contains("7") || left.contains("8"));
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
}

TEST_F(NetworkExchange, AFileImportedBeforeIsImportedAgainOnlyWhenTheSellerSaysSo)
{
    readySender();
    exportSelected();
    const QString path = receivedFile();
    useCopy(QStringLiteral("receiver"), server.port());
    showCurrent({});
    importFile(path, 2);
    ASSERT_EQ(column(folderfilepath(kCurrent), "Item #").size(), 2);
    // The list of imported files names the file by the SHA-256 of its bytes.
    Grid imported;
    imported.LoadGrid(networkimportspath());
    ASSERT_EQ(imported.Rows(), 1);
    EXPECT_EQ(imported.TextMatrix(0, 0), QString::fromLatin1(sha256hex(storekit::fileBytes(path))));

    importFile(path, 2, MsgResult::No);
    EXPECT_EQ(column(folderfilepath(kCurrent), "Item #").size(), 2);
    importFile(path, 2, MsgResult::Yes);
    EXPECT_EQ(column(folderfilepath(kCurrent), "Item #"), QStringList({"222", "111", "222", "111"}));
}

TEST_F(NetworkExchange, AFileWhoseFirstRowIsNotTheRecordKeysIsRefused)
{
    useCopy(QStringLiteral("receiver"), server.port());
    showCurrent({{{"Key", "1"}, {"Item #", "900"}}});
    Grid reordered;
    QStringList keys = SaleRecordKeys();
    std::swap(keys[0], keys[1]);
    reordered.setCols(keys.size());
    reordered.AddItem(keys);
    reordered.AddItem(QStringList(keys.size(), QStringLiteral("x")));
    const QString wrongOrder = test::dataHome() + QStringLiteral("/wrong order.dat");
    saveTableFile(wrongOrder, reordered);
    const QString notATable = test::dataHome() + QStringLiteral("/not a table.dat");
    storekit::writeBytes(notATable, "Item #,UserID\r\n111,amy\r\n");
    for (const QString& path : {wrongOrder, notATable}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = storekit::fileBytes(folderfilepath(kCurrent));
        ScriptedDialogHost host;
        host.expectOpenFile(path);
        host.expectMessage(kImportErrorTitle, containing(QFileInfo(path).fileName()), MsgResult::Ok);
        importNetworkCommand();
        EXPECT_EQ(storekit::fileBytes(folderfilepath(kCurrent)), before);
        EXPECT_FALSE(QFileInfo::exists(networkimportspath()));
    }
}

// A disk that takes no buyer file (full, or a read-only address folder): the buyer texts are part
// of the import, so it fails whole, told once, and the file can be imported later as a new one.
TEST_F(NetworkExchange, BuyerTextsThatCannotBeStoredFailTheImportWholeWithOneMessage)
{
    useCopy(QStringLiteral("receiver"), server.port());
    showCurrent({{{"Key", "1"}, {"Item #", "900"}}});
    Grid net;
    writeDefaultKeyRow(net);
    const char* buyers[] = {"amy", "bob", "cy"};
    for (const char* buyer : buyers)
        storekit::addRecord(net, {{"Key", "5"}, {"Item #", buyer}, {"UserID", buyer}, {"AR", "1 Elm St"},
                                  {"UNR", "pays fast"}, {"ES", "0"}});
    const QString path = test::dataHome() + QStringLiteral("/Network.dat");
    saveTableFile(path, net);
    const auto blockAddressFiles = [&buyers](bool blocked) {
        for (const char* buyer : buyers) {
            // A folder where the buyer's address file goes: no write reaches it, even as root.
            const QString file = buyerfilepath(BuyerFile::Address, QLatin1String(buyer));
            QFile::remove(file);
            ASSERT_EQ(blocked ? QDir().mkpath(file) : QDir(file).removeRecursively(), true);
        }
    };
    blockAddressFiles(true);
    const QByteArray before = storekit::fileBytes(folderfilepath(kCurrent));
    {
        ScriptedDialogHost host;
        host.expectOpenFile(path, "Locate Brindlemark Network.dat File");
        host.expectMessage("Confirm Import Data", "Import 3 Records?", MsgResult::Yes);
        host.expectMessage(kImportErrorTitle, containing("could not be stored"), MsgResult::Ok);
        importNetworkCommand();
    }
    EXPECT_EQ(storekit::fileBytes(folderfilepath(kCurrent)), before);
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "Item #"), QStringList({"900"}));
    EXPECT_FALSE(QFileInfo::exists(networkimportspath())) << "the file does not count as imported";
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Error Importing Records"));

    // Once the buyer files can be written, the same file goes in as never imported.
    blockAddressFiles(false);
    importFile(path, 3);
    EXPECT_EQ(column(folderfilepath(kCurrent), "AR"), QStringList({"1", "1", "1", ""}));
    for (const char* buyer : buyers)
        EXPECT_EQ(buyeraddresstext(QLatin1String(buyer)).value_or(QString()), QStringLiteral("1 Elm St"));
}

// A file of a later version carries cells this one does not know: importing it would lose them.
TEST_F(NetworkExchange, AFileOfANewerVersionIsRefusedWholeSayingSoAndWhatToDo)
{
    useCopy(QStringLiteral("receiver"), server.port());
    showCurrent({{{"Key", "1"}, {"Item #", "900"}}});
    Grid newer;
    const QStringList keys = SaleRecordKeys() + QStringList({"Carrier", "Tracking URL"});
    newer.setCols(keys.size());
    newer.AddItem(keys);
    newer.AddItem(QStringList(keys.size(), QStringLiteral("x")));
    const QString path = test::dataHome() + QStringLiteral("/Network.dat");
    saveTableFile(path, newer);
    const QByteArray before = storekit::fileBytes(folderfilepath(kCurrent));
    ScriptedDialogHost host;
    host.expectOpenFile(path);
    host.expectMessage(kImportErrorTitle,
                       containing("was written by a newer version of Brindlemark: its records have 58 columns where "
                                  "this version knows 56. Nothing was imported. Update Brindlemark"),
                       MsgResult::Ok);
    importNetworkCommand();
    EXPECT_EQ(storekit::fileBytes(folderfilepath(kCurrent)), before);
    EXPECT_FALSE(QFileInfo::exists(networkimportspath()));
}

// A blank buyer text in the file stores nothing and leaves this copy's text alone; the record's cell
// stays blank, for the address as for the notes, whatever this copy holds for the buyer.
TEST_F(NetworkExchange, ABlankAddressOrNoteInTheFileLeavesTheStoredTextAloneAndTheCellBlank)
{
    useCopy(QStringLiteral("receiver"), server.port());
    showCurrent({});
    ASSERT_EQ(hooks().buyers.addressmagic(QStringLiteral("amy"), QStringLiteral("Amy\r\nHere"), true), "1");
    ASSERT_EQ(hooks().buyers.usernotesmagic(QStringLiteral("amy"), QStringLiteral("pays fast"), true), "1");
    Grid net;
    writeDefaultKeyRow(net);
    storekit::addRecord(net, {{"Key", "5"}, {"Item #", "1"}, {"UserID", "amy"}, {"AR", "   "}, {"UNR", " "}, {"ES", "0"}});
    storekit::addRecord(net, {{"Key", "6"}, {"Item #", "2"}, {"UserID", "zed"}, {"AR", ""}, {"UNR", ""}, {"ES", "0"}});
    storekit::addRecord(net, {{"Key", "7"}, {"Item #", "3"}, {"UserID", "cy"}, {"AR", "Cy\r\nThere"}, {"UNR", "calls"},
                              {"ES", "0"}, {"Item Notes", "line 1\r\n\tline\\2 ë"}});
    const QString path = test::dataHome() + QStringLiteral("/Network.dat");
    saveTableFile(path, net);
    importFile(path, 3);
    EXPECT_EQ(buyeraddresstext(QStringLiteral("amy")).value_or(QString()), QStringLiteral("Amy\r\nHere"));
    EXPECT_EQ(buyernotestext(QStringLiteral("amy")).value_or(QString()).trimmed(), QStringLiteral("pays fast"));
    EXPECT_EQ(column(folderfilepath(kCurrent), "Item #"), QStringList({"3", "2", "1"}));
    EXPECT_EQ(column(folderfilepath(kCurrent), "AR"), QStringList({"1", "", ""}));
    EXPECT_EQ(column(folderfilepath(kCurrent), "UNR"), QStringList({"1", "", ""}));
    EXPECT_EQ(column(folderfilepath(kCurrent), "Item Notes").first(), QStringLiteral("line 1\r\n\tline\\2 ë"));
}

// Before they move on, the imported records are ordered by status (letter case aside, each status
// in the order the import put them): those of one status stand together where they stay.
// The records' texts arrive as the sender wrote them, whatever a cell holds: tabs, line breaks,
// backslashes, accented letters, several such cells in one record; and the folder saved through the
// change journal after the import keeps them.
TEST_F(NetworkExchange, ImportedCellsKeepTabsLineBreaksBackslashesAndAccentedText)
{
    useCopy(QStringLiteral("receiver"), server.port());
    // Enough records that a change of one stays in the change journal instead of rewriting the file.
    showCurrent(std::vector<Cells>(60, Cells{{"Item #", "900"}, {"Description", "held"}}));
    const QString texts[] = {QStringLiteral("tab\there\r\nnext line \\ and \\t not a tab"),
                             QStringLiteral("Zoë Ångström \\\\ C:\\new\\table"), QStringLiteral("\\"),
                             QStringLiteral("ends with a backslash\\"), QStringLiteral("\n")};
    Grid net;
    writeDefaultKeyRow(net);
    for (const QString& t : texts) {
        storekit::addRecord(net, {{"Item #", "5"}, {"UserID", "zoë"}, {"ES", "0"}});
        const int r = net.Rows() - 1;
        net.setText(r, QStringLiteral("Description"), t);
        net.setText(r, QStringLiteral("Item Notes"), t + t);
        net.setText(r, QStringLiteral("Email"), t);
    }
    const QString path = test::dataHome() + QStringLiteral("/Network.dat");
    saveTableFile(path, net);
    importFile(path, 5);
    QStringList descriptions, notes, emails;
    for (auto at = std::rbegin(texts); at != std::rend(texts); ++at) {
        descriptions << *at;
        notes << *at + *at;
        emails << *at;
    }
    for (int held = 0; held < 60; ++held) {
        descriptions << QStringLiteral("held");
        notes << QString();
        emails << QString();
    }
    const std::unique_ptr<Grid> saved = storekit::readFolderFile(folderfilepath(kCurrent));
    for (const Grid* grid : {&fromgrid(), saved.get()}) {
        EXPECT_EQ(storekit::columnTexts(*grid, "Description"), descriptions);
        EXPECT_EQ(storekit::columnTexts(*grid, "Item Notes"), notes);
        EXPECT_EQ(storekit::columnTexts(*grid, "Email"), emails);
    }
    // A later change of one cell, saved through the journal, keeps the others' texts.
    storekit::JournalEverySave journal;
    fromgrid().setText(2, QStringLiteral("Status"), QStringLiteral("Paid"));
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_TRUE(folderFileHasJournal(fromgrid().tableFile())) << "the change waits in the change journal";
    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "Description"), descriptions);
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "Item Notes"), notes);
    EXPECT_EQ(fromgrid().text(2, QStringLiteral("Status")), QStringLiteral("Paid"));
}

TEST_F(NetworkExchange, ImportedRecordsAreOrderedByStatusBeforeTheyMoveOn)
{
    useCopy(QStringLiteral("receiver"), server.port());
    settings().networkautotransfer = 1;
    showCurrent({{{"Key", "1"}, {"Item #", "900"}, {"Status", "zeta"}}});
    Grid net;
    writeDefaultKeyRow(net);
    const std::pair<const char*, const char*> records[] = {
        {"1", "alpha"}, {"2", "completed"}, {"3", "zeta"}, {"4", ""}, {"5", "Alpha"}, {"6", "Completed"}};
    for (const auto& [item, status] : records)
        storekit::addRecord(net, {{"Item #", item}, {"Status", status}, {"ES", "0"}});
    const QString path = test::dataHome() + QStringLiteral("/Network.dat");
    saveTableFile(path, net);
    importFile(path, 6);
    EXPECT_EQ(column(folderfilepath(kCurrent), "Item #"), QStringList({"4", "5", "1", "3", "900"}));
    EXPECT_EQ(column(folderfilepath(QStringLiteral("ST-Completed")), "Item #"), QStringList({"6", "2"}));
    EXPECT_EQ(column(folderfilepath(QStringLiteral("ST-Completed")), "Status"), QStringList({"Completed", "Completed"}));
}

// The import and the moves on to the status folders are one change of the store, whatever the
// number of folders; statuses whose folders share one file ("Paid Out" and "Paid_Out") fill it
// together.
TEST_F(NetworkExchange, TheImportWithItsMovesIsOneChangeAndTwinStatusesShareTheirFolder)
{
    useCopy(QStringLiteral("receiver"), server.port());
    settings().networkautotransfer = 1;
    for (const char* twin : {"Paid Out", "Paid_Out"}) {
        QStringList row = defaultStatusTableRows().back();
        row[1] = QLatin1String(twin);
        brindgrid().AddItem(row);
    }
    showCurrent({{{"Key", "1"}, {"Item #", "900"}}});
    Grid net;
    writeDefaultKeyRow(net);
    for (const auto& [item, status] : {std::pair{"1", "paid out"}, {"2", "Paid_Out"}, {"3", "Payment Received"}, {"4", ""}})
        storekit::addRecord(net, {{"Item #", item}, {"Status", status}, {"ES", "0"}});
    const QString path = test::dataHome() + QStringLiteral("/Network.dat");
    saveTableFile(path, net);
    int commits = 0;
    setCommitProbe([&commits](CommitStep step, int) { commits += step == CommitStep::CommitPoint ? 1 : 0; });
    importFile(path, 4);
    setCommitProbe({});
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(column(folderfilepath(kCurrent), "Item #"), QStringList({"4", "900"}));
    EXPECT_EQ(column(folderfilepath(QStringLiteral("ST-Paid_Out")), "Item #"), QStringList({"1", "2"}));
    EXPECT_EQ(column(folderfilepath(QStringLiteral("ST-Paid Out")), "Status"), QStringList({"Paid Out", "Paid_Out"}));
    EXPECT_EQ(column(folderfilepath(QStringLiteral("ST-Payment Received")), "Item #"), QStringList({"3"}));
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "Item #"), QStringList({"4", "900"}));
    EXPECT_EQ(fromgrid().SelectedRows(), 1);
}

// A power cut before the import's commit point must find every file the journal names as new on
// the disk: each staged file (the folders' and the list of imported files) is synced after the last
// was written, and only then \Data, once, for their names; nothing is synced one file at a time.
TEST_F(NetworkExchange, TheImportsStagedFilesAreEachSyncedThenTheirFolderOnceBeforeItsCommitPoint)
{
    useCopy(QStringLiteral("receiver"), server.port());
    settings().networkautotransfer = 1;
    showCurrent({{{"Key", "1"}, {"Item #", "900"}}});
    Grid net;
    writeDefaultKeyRow(net);
    storekit::addRecord(net, {{"Item #", "1"}, {"Status", "Payment Received"}, {"ES", "0"}});
    storekit::addRecord(net, {{"Item #", "2"}, {"Status", ""}, {"ES", "0"}});
    const QString path = test::dataHome() + QStringLiteral("/Network.dat");
    saveTableFile(path, net);
    std::vector<std::pair<FileOperation, QString>> done;
    setFileOperationRecorderForTests([&done](FileOperation operation, const QString& file) {
        done.emplace_back(operation, QDir::cleanPath(file));
    });
    // From the first folder file staged by the commit (its journal, "prepare", is on the disk by
    // then) to the commit point.
    std::optional<size_t> firstStaged;
    size_t commitPoint = 0;
    setCommitProbe([&](CommitStep step, int index) {
        if (step == CommitStep::Stage && index >= 0 && !firstStaged)
            firstStaged = done.size();
        if (step == CommitStep::CommitPoint)
            commitPoint = done.size();
    });
    importFile(path, 2);
    setCommitProbe({});
    setFileOperationRecorderForTests({});
    ASSERT_TRUE(firstStaged);
    ASSERT_LT(*firstStaged, commitPoint);

    QStringList syncedFiles;
    QStringList syncedFolders;
    size_t lastFileSync = 0;
    size_t firstFolderSync = commitPoint;
    for (size_t i = *firstStaged; i < commitPoint; ++i) {
        const auto& [operation, file] = done[i];
        if (operation == FileOperation::SyncFile) {
            syncedFiles.append(file);
            lastFileSync = i;
        }
        if (operation == FileOperation::SyncFolder) {
            syncedFolders.append(file);
            firstFolderSync = std::min(firstFolderSync, i);
        }
    }
    syncedFiles.sort();
    QStringList staged;
    for (const QString& file : {folderfilepath(kCurrent), folderfilepath(QStringLiteral("ST-Payment Received")), networkimportspath()})
        staged.append(QDir::cleanPath(stagedFilePath(file)));
    staged.sort();
    EXPECT_EQ(syncedFiles, staged);
    EXPECT_LT(lastFileSync, firstFolderSync);
    EXPECT_EQ(syncedFolders, QStringList{QDir::cleanPath(QFileInfo(folderfilepath(kCurrent)).absolutePath())});
    EXPECT_EQ(column(folderfilepath(QStringLiteral("ST-Payment Received")), "Item #"), QStringList({"1"}));
    EXPECT_EQ(column(folderfilepath(kCurrent), "Item #"), QStringList({"2", "900"}));
}

// A status folder that cannot be read keeps its records in the shown folder with their status, as a
// move that fails does; the others move on, the file counts as imported, and no restore of the
// backup is offered in the middle of the import.
TEST_F(NetworkExchange, RecordsForAFolderThatCannotBeReadStayInTheShownFolder)
{
    useCopy(QStringLiteral("receiver"), server.port());
    settings().networkautotransfer = 1;
    bool restoreOffered = false;
    hooks().archive.restoredata.fill([&restoreOffered] { restoreOffered = true; });
    showCurrent({{{"Key", "1"}, {"Item #", "900"}}});
    ASSERT_TRUE(QDir().mkpath(storedfolderfile(QStringLiteral("ST-Payment Received"))));
    Grid net;
    writeDefaultKeyRow(net);
    storekit::addRecord(net, {{"Item #", "1"}, {"Status", "payment received"}, {"ES", "0"}});
    storekit::addRecord(net, {{"Item #", "2"}, {"Status", "Item Shipped"}, {"ES", "0"}});
    const QString path = test::dataHome() + QStringLiteral("/Network.dat");
    saveTableFile(path, net);
    {
        ScriptedDialogHost host;
        host.expectOpenFile(path, "Locate Brindlemark Network.dat File");
        host.expectMessage("Confirm Import Data", "Import 2 Records?", MsgResult::Yes);
        host.expectMessage("Error Loading Data :(", containing("Payment_Received.dat"), MsgResult::Ok);
        host.expectMessage("Network Data Imported", "2 Records Imported", MsgResult::Ok);
        importNetworkCommand();
    }
    EXPECT_FALSE(restoreOffered);
    EXPECT_EQ(column(folderfilepath(kCurrent), "Item #"), QStringList({"1", "900"}));
    EXPECT_EQ(column(folderfilepath(kCurrent), "Status"), QStringList({"Payment Received", ""}));
    EXPECT_EQ(column(folderfilepath(QStringLiteral("ST-Item Shipped")), "Item #"), QStringList({"2"}));
    EXPECT_TRUE(QFileInfo::exists(networkimportspath()));
}

// Statuses whose folders the store refuses (a status table naming two statuses after files of the
// program's own): each refused folder is told, in the order met, and their records stay in the
// shown folder with their status.
TEST_F(NetworkExchange, EachTargetFolderTheStoreRefusesIsToldAndItsRecordsStayInTheShownFolder)
{
    useCopy(QStringLiteral("receiver"), server.port());
    settings().networkautotransfer = 1;
    for (const char* reserved : {"Ended", "Invoice"}) {
        QStringList row = defaultStatusTableRows().back();
        row[1] = QLatin1String(reserved);
        brindgrid().AddItem(row);
    }
    showCurrent({{{"Key", "1"}, {"Item #", "900"}}});
    Grid net;
    writeDefaultKeyRow(net);
    storekit::addRecord(net, {{"Item #", "1"}, {"Status", "Ended"}, {"ES", "0"}});
    storekit::addRecord(net, {{"Item #", "2"}, {"Status", "Invoice"}, {"ES", "0"}});
    storekit::addRecord(net, {{"Item #", "3"}, {"Status", "Item Shipped"}, {"ES", "0"}});
    const QString path = test::dataHome() + QStringLiteral("/Network.dat");
    saveTableFile(path, net);
    {
        ScriptedDialogHost host;
        host.expectOpenFile(path, "Locate Brindlemark Network.dat File");
        host.expectMessage("Confirm Import Data", "Import 3 Records?", MsgResult::Yes);
        host.expectMessage("Error Loading Data :(", containing("\"Ended\" cannot be a status folder"), MsgResult::Ok);
        host.expectMessage("Error Loading Data :(", containing("\"Invoice\" cannot be a status folder"), MsgResult::Ok);
        host.expectMessage("Network Data Imported", "3 Records Imported", MsgResult::Ok);
        importNetworkCommand();
        EXPECT_EQ(host.pending(), 0);
    }
    QStringList stayed = column(folderfilepath(kCurrent), "Item #");
    stayed.sort();
    EXPECT_EQ(stayed, QStringList({"1", "2", "900"}));
    EXPECT_EQ(column(folderfilepath(QStringLiteral("ST-Item Shipped")), "Item #"), QStringList({"3"}));
}

TEST_F(NetworkExchange, AMailThatFailsSaysTheRecordsAreInTheFileAndTheOldFileIsKeptAside)
{
    readySender();
    storekit::writeBytes(networkdatapath(), "the file of an earlier export");
    // Nothing listens on port 1.
    savemailsettings(MailSettings{QStringLiteral("127.0.0.1"), 1, SmtpSecurity::None, QString()}, std::nullopt);
    exportSelected("were not sent.\r\n\r\nError #");
    EXPECT_EQ(column(folderfilepath(kCurrent), "Key"), QStringList({"9"}));
    EXPECT_EQ(storekit::columnTexts(*storekit::readFolderFile(networkdatapath()), "Key"), QStringList({"7", "8"}));
    EXPECT_EQ(storekit::fileBytes(g().apppath + QStringLiteral("/Network-2024-03-15-100000.dat")),
              "the file of an earlier export");
    EXPECT_TRUE(server.messages().empty());
}

TEST_F(NetworkExchange, RecordsAnExportCouldNotPutInPlaceSurviveTheNextExport)
{
    readySender();
    // Network.dat cannot be kept aside: the first export leaves its records in the outbox.
    ASSERT_TRUE(QDir().mkpath(networkdatapath()));
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Export Data", containing(QString()), MsgResult::Yes);
        host.expectMessage(kExportErrorTitle, containing(QString()), MsgResult::Ok);
        exportNetworkCommand();
    }
    ASSERT_EQ(column(folderfilepath(kCurrent), "Key"), QStringList({"9"}));
    ASSERT_TRUE(QDir(networkdatapath()).removeRecursively());

    fromgrid().setSelectedRows({rowOfKey("9")});
    {
        ScriptedDialogHost host;
        host.expectMessage(kNotSentTitle, containing("its 2 Records are in Network.dat"), MsgResult::Ok);
        host.expectMessage("Confirm Export Data", "Export 1 Selected Records to Network Data?", MsgResult::Yes);
        host.expectMessage("Network Data Exported", "1 Records Exported", MsgResult::Ok);
        exportNetworkCommand();
    }
    EXPECT_EQ(column(networkdatapath(), "Key"), QStringList({"9"}));
    EXPECT_EQ(column(g().apppath + QStringLiteral("/Network-2024-03-15-100000.dat"), "Key"), QStringList({"7", "8"}));
    EXPECT_TRUE(column(folderfilepath(kCurrent), "Key").isEmpty());
}

TEST_F(NetworkExchange, EveryEarlierNetworkFileIsKeptAsideUnderANameOfItsOwn)
{
    readySender();
    storekit::writeBytes(networkdatapath(), "the file of an earlier export");
    // A stopped export: its records left the folder for the outbox, Network.dat still the old one.
    Grid stopped;
    writeDefaultKeyRow(stopped);
    storekit::addRecord(stopped, {{"Key", "5"}, {"Item #", "555"}});
    saveTableFile(g().apppath + QStringLiteral("/Data/network.outbox"), stopped);
    {
        ScriptedDialogHost host;
        host.expectMessage(kNotSentTitle, containing("its 1 Records are in Network.dat"), MsgResult::Ok);
        host.expectMessage("Confirm Export Data", containing(QString()), MsgResult::Yes);
        host.expectMessage("Network Data Exported", "2 Records Exported", MsgResult::Ok);
        exportNetworkCommand();
    }
    QStringList keptKeys;
    int keptOld = 0;
    for (const QString& name : QDir(g().apppath).entryList({QStringLiteral("Network-*.dat")}, QDir::Files)) {
        const QString path = g().apppath + QLatin1Char('/') + name;
        if (storekit::fileBytes(path) == "the file of an earlier export")
            ++keptOld;
        else
            keptKeys += column(path, "Key");
    }
    EXPECT_EQ(keptOld, 1);
    EXPECT_EQ(keptKeys, QStringList({"5"}));
    EXPECT_EQ(column(networkdatapath(), "Key"), QStringList({"7", "8"}));
}

TEST_F(NetworkExchange, AnExportOnAFullDiskKeepsEveryRecordInItsFolder)
{
    readySender();
    const QByteArray before = storekit::fileBytes(folderfilepath(kCurrent));
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Export Data", containing(QString()), MsgResult::Yes);
        host.expectMessage(kExportErrorTitle, containing(QString()), MsgResult::Ok);
        test::FileSizeLimit full(64);
        exportNetworkCommand();
    }
    EXPECT_EQ(storekit::fileBytes(folderfilepath(kCurrent)), before);
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "Key"), QStringList({"7", "8", "9"}));
    EXPECT_FALSE(QFileInfo::exists(networkdatapath()));
    EXPECT_FALSE(QFileInfo::exists(g().apppath + QStringLiteral("/Data/network.outbox")));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Error Exporting Records"));
}

TEST_F(NetworkExchange, NothingSelectedOrNoToTheQuestionExportsNothing)
{
    readySender();
    const QByteArray before = storekit::fileBytes(folderfilepath(kCurrent));
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Export Data", containing(QString()), MsgResult::No);
        exportNetworkCommand();
    }
    fromgrid().setSelectedRows({});
    exportNetworkCommand();
    EXPECT_EQ(storekit::fileBytes(folderfilepath(kCurrent)), before);
    EXPECT_FALSE(QFileInfo::exists(networkdatapath()));
}

} // namespace
} // namespace bm::netexchange_test
