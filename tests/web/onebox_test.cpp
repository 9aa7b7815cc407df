#include "refreshdriverkit.h"

#include "support/controls.h"
#include "support/filesizelimit.h"
#include "support/onebox.h"
#include "refresh/ui/refreshcommand.h"
#include "web/ui/webcommands.h"

#include <QDialog>
#include <QPushButton>

#include <QFileInfo>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

// One failure, one box: the web's commands that sign in, started as the seller starts them, under a
// sign-in that eBay stops (maintenance), the day's update notice, a sign-in request sent on to
// another host, or a record key that cannot be issued, show the one box that says why and nothing
// after it.
namespace bm::web_onebox_test {
namespace {

using sim::PageMode;
using sim::Site;
using test::containing;
using test::FailureGuard;
using test::OneBoxRow;
using test::ScriptedDialogHost;

class SignInOneBox : public refreshdriver_test::ManualAdd, public ::testing::WithParamInterface<int>
{
protected:
    FailureGuard pageIn(const QString& path, PageMode mode)
    {
        return test::whileInForce([this, path, mode] { sim->setFailure(Site::Ebay, path, mode); },
                                  [this] { sim->clearFailures(); });
    }
    // A newer program on the vendor's site, found by the day's first sign-in.
    FailureGuard updatePublished()
    {
        return test::whileInForce(
            [this] {
                settings().checkupdate = true;
                settings().updatecheckdate = QStringLiteral("Mar-03-2026");
                sim->setUpdateVersion(QStringLiteral("99.0"));
            },
            [] {});
    }
    // The sign-in's address sent on by the site, password and all, to plain http elsewhere.
    FailureGuard signInSentOn()
    {
        return test::whileInForce(
            [this] {
                setTableCell(QStringLiteral("signinurl"), 2,
                             sim->baseUrl() + QStringLiteral("/sim/redirect?code=302&to=")
                                 + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("http://collector.invalid/in?p=")))
                                 + QStringLiteral("[PASSWORD]"));
            },
            [] {});
    }
    static void selectFirstRecord()
    {
        storekit::addRecord(fromgrid(), {{"Item #", "1100009401"}});
        fromgrid().setSelectedRows({1});
    }
    // The running camera's record, its leading bidder in it, selected.
    static void selectLeadingBid()
    {
        storekit::addRecord(fromgrid(), {{"Item #", "110245780101"}, {"UserID", "camera_doc"}});
        fromgrid().setSelectedRows({1});
    }

    // The disk refuses the save of the file `name` alone, as it goes to replace the file before.
    static FailureGuard refusedSaveOf(const QString& name)
    {
        auto saving = std::make_shared<bool>(false);
        return test::whileInForce(
            [name, saving] {
                setFileOperationRecorderForTests([name, saving](FileOperation operation, const QString& path) {
                    if (operation == FileOperation::SyncFile)
                        *saving = QFileInfo(path).fileName().startsWith(name);
                });
                setSaveStepFailureForTests(
                    [saving](SaveStep step) { return step == SaveStep::Rename && *saving ? ENOSPC : 0; });
            },
            [] {
                setSaveStepFailureForTests({});
                setFileOperationRecorderForTests({});
            });
    }

    // Every save refused (the disk full) from the first key counter written after the undo copies.
    static FailureGuard fullAfterUndoCopies()
    {
        auto full = std::make_shared<bool>(false);
        return test::whileInForce(
            [full] {
                setFileOperationRecorderForTests([full](FileOperation operation, const QString& path) {
                    if (operation == FileOperation::SyncFile && QFileInfo(path).fileName().startsWith(QLatin1String("Index.dat")))
                        *full = true;
                });
                setSaveStepFailureForTests([full](SaveStep) { return *full ? ENOSPC : 0; });
            },
            [] {
                setSaveStepFailureForTests({});
                setFileOperationRecorderForTests({});
            });
    }

    std::vector<OneBoxRow> rows()
    {
        const auto refresh = [] { refreshdata(); };
        const auto add = [] { manuallyaddauctions(); };
        const auto typeItem = [this](ScriptedDialogHost& host) {
            typed = QStringLiteral("110245780101");
            expectTyped(host);
        };
        const auto refreshSelected = [] { refreshselecteditems(); };
        const auto confirmSelected = [](ScriptedDialogHost& host) {
            host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        };
        const auto diskFull = [] { return test::failingSaves(SaveStep::Write); };
        const auto maintenance = [this] { return pageIn(QStringLiteral("/ws/signinanswer"), PageMode::Maintenance); };
        const auto end = [] { endselectedauctions(); };
        const auto cancel = [] { cancelselectedbids(); };
        const auto confirmEnd = [](ScriptedDialogHost& host) { answerYes(host, QStringLiteral("Confirm End Auction(s)")); };
        // The reason is asked before the sign-in: the box must come after it, not a second one.
        const auto confirmCancel = [](ScriptedDialogHost& host) {
            answerYes(host, QStringLiteral("Confirm Cancel Bid(s)"));
            host.expectDialog("inputform", [](QDialog& d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Canceling Bid"));
                test::control<QPushButton>(d, "Command1").click();
                return d.result();
            });
        };
        return {
            {"Refresh Data, the sign-in meets maintenance", {}, {}, maintenance, refresh, "eBay Unavailable",
             "eBay is Down for Maintenance", {}},
            {"Refresh Data, the sign-in sent on to plain http elsewhere", {}, {}, [this] { return signInSentOn(); },
             refresh, "Request Refused", containing(QStringLiteral("collector.invalid")), {}},
            {"Manual Add, the update notice at the sign-in", {}, typeItem, [this] { return updatePublished(); }, add,
             "Update Available", "Please Update your Brindlemark!", {}},
            {"Manual Add, the sign-in meets maintenance", {}, typeItem, maintenance, add, "eBay Unavailable",
             "eBay is Down for Maintenance", {}},
            {"Refresh Selected Items, the sign-in meets maintenance", [] { selectFirstRecord(); }, confirmSelected,
             maintenance, refreshSelected, "eBay Unavailable", "eBay is Down for Maintenance", {}},
            {"End Selected Auctions, the sign-in meets maintenance", [] { selectFirstRecord(); }, confirmEnd,
             maintenance, end, "eBay Unavailable", "eBay is Down for Maintenance", {}},
            {"Cancel Selected Bids, the sign-in meets maintenance", [] { selectFirstRecord(); }, confirmCancel,
             maintenance, cancel, "eBay Unavailable", "eBay is Down for Maintenance", {}},
            // One failure for every item typed: told once, and the items after it are not read.
            // The key counter unusable, and "Completed", which its repair must read, unreadable.
            {"Manual Add of two items, no record key can be issued",
             [] { storekit::damageKeyCounter(folderfilepath(kCompleted)); }, {},
             [] { return test::unreadable(folderfilepath(kCompleted)); },
             [] { addTypedAuctions(QStringLiteral("110245780101, 110245770201")); },
             "Error Manually Adding Item",
             containing(QStringLiteral("No record key can be issued: the key counter \\Data\\Index.dat is unusable")), {}},
            // The same for every new record a refresh reads: told once, the records after it left for
            // the next refresh. The key counter refused by the disk, or not rebuilt.
            {"Refresh Data, no record key can be issued",
             [] { storekit::damageKeyCounter(folderfilepath(kCompleted)); }, {},
             [] { return test::unreadable(folderfilepath(kCompleted)); }, refresh, "Error Refreshing Seller List",
             containing(QStringLiteral("No record key can be issued: the key counter \\Data\\Index.dat is unusable")),
             {}},
            // The undo copies made, the disk full: the key counter is the first file refused, and
            // the folder and the item lists saved after it are not told again.
            {"Refresh Data, the disk full once the undo copies are made", {}, {}, [] { return fullAfterUndoCopies(); },
             refresh, "Error Refreshing Seller List", containing(QStringLiteral("Index.dat")), {}, true},
            // eBay took the cancel, or the end: the folder that cannot record it is the one box, with
            // the count after it.
            {"Cancel Selected Bids, the folder cannot be saved", [] { selectLeadingBid(); }, confirmCancel, diskFull,
             cancel, "Error Saving Data", containing(QStringLiteral("Bid(s) Cancelled for 1 of 1 Selected Auctions")), {}},
            {"End Selected Auctions, the folder cannot be saved", [] { selectLeadingBid(); }, confirmEnd, diskFull, end,
             "Error Saving Data", containing(QStringLiteral("Ended 1 of 1 Selected Auctions")), {}},
            // A full disk: the key counter is the first file refused, and the folder and the item
            // lists saved after it are not told again.
            {"Manual Add on a full disk", {}, typeItem, diskFull, add,
             "Error Manually Adding Item", containing(QStringLiteral("Index.dat")), {}},
            // A disk that takes the key counter's four bytes and nothing the size of a record: the
            // store's journal refuses the item, once, and the folder saved after it is not told.
            {"Manual Add, the folder cannot take the item", {}, typeItem,
             [] { return FailureGuard(std::make_shared<test::FileSizeLimit>(64)); }, add, "Error Saving Data",
             containing(QStringLiteral("The file store.journal could not be saved")), {}},
            // The folder saved and the Ended list refused: the list's failure, with the count after it.
            {"End Selected Auctions, the Ended list cannot be saved", [] { selectLeadingBid(); }, confirmEnd,
             [] { return refusedSaveOf(QStringLiteral("Ended.dat")); }, end, "Error Saving Data",
             containing(QStringLiteral("at the next refresh. Ended 1 of 1 Selected Auctions")), {}},
        };
    }

    // The seller answers Yes to the command's question (Yes, No, Help) in the program's own window.
    static void answerYes(ScriptedDialogHost& host, const QString& caption)
    {
        host.expectDialog("questionform", [caption](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), caption);
            test::control<QPushButton>(d, "Command1").click();
            return d.result();
        });
    }

    static inline const QString kCompleted = QStringLiteral("ST-Completed");
};

TEST_P(SignInOneBox, OneFailureShowsOneBox)
{
    const std::vector<OneBoxRow> table = rows();
    ASSERT_LT(GetParam(), static_cast<int>(table.size()));
    test::runOneBoxRow(table[static_cast<size_t>(GetParam())]);
    EXPECT_FALSE(refreshrunning());
}

std::string rowName(const ::testing::TestParamInfo<int>& row)
{
    static const char* const names[] = {"RefreshMeetsMaintenance",         "RefreshSignInSentOn",
                                        "ManualAddMeetsUpdateNotice",      "ManualAddMeetsMaintenance",
                                        "RefreshSelectedMeetsMaintenance", "EndSelectedMeetsMaintenance",
                                        "CancelSelectedMeetsMaintenance",  "ManualAddOfTwoItemsGetsNoKey",
                                        "RefreshGetsNoKey", "RefreshOnADiskFullAfterTheUndoCopies",
                                        "CancelSelectedFolderUnsaved", "EndSelectedFolderUnsaved", "ManualAddOnAFullDisk",
                                        "ManualAddFolderRefusesTheItem", "EndSelectedEndedListUnsaved"};
    return names[row.param];
}

INSTANTIATE_TEST_SUITE_P(Rows, SignInOneBox, ::testing::Range(0, 15), rowName);

} // namespace
} // namespace bm::web_onebox_test
