#include "feesimkit.h"

#include "support/onebox.h"

#include <memory>
#include <string>
#include <vector>

// One failure, one box: the fee window's Download, started by mouse through its days dialog, under
// an account status sign-in that eBay refuses, stops for maintenance or answers with another page,
// shows the one box that says what happened, and nothing after it (not even a page that was never
// received, opened for the seller to read).
namespace bm::fees_onebox_test {
namespace {

using sim::PageMode;
using sim::Site;
using test::containing;
using test::FailureGuard;
using test::OneBoxRow;

class DownloadOneBox : public feesimtest::FeeWindowDownload, public ::testing::WithParamInterface<int>
{
protected:
    void TearDown() override
    {
        form.reset();
        FeeWindowDownload::TearDown();
    }
    void downloadByMouse()
    {
        form = std::make_unique<ebayfeesform>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        click(*form, "Download");
    }
    // The simulator's page at `path` answers in `mode` while the guard lives.
    FailureGuard pageIn(const QString& path, PageMode mode)
    {
        return test::whileInForce([this, path, mode] { sim->setFailure(Site::Ebay, path, mode); },
                                  [this] { sim->clearFailures(); });
    }

    std::vector<OneBoxRow> rows()
    {
        const auto download = [this] { downloadByMouse(); };
        const auto days = [](test::ScriptedDialogHost& host) { expectDays(host, "30"); };
        return {
            {"the account status sign-in page is down", {}, days,
             [this] { return pageIn(QStringLiteral("/ws/accountstatus"), PageMode::Down); }, download,
             "Account Status Signin Failed",
             containing(QStringLiteral("Couldn't Signin for Account Status Information\r\nError #")), {}},
            {"eBay is down for maintenance at the sign-in", {}, days,
             [this] { return pageIn(QStringLiteral("/ws/signinanswer"), PageMode::Maintenance); }, download,
             "eBay Unavailable", "eBay is Down for Maintenance", {}},
            {"the account status sign-in page answers without its mark", {}, days,
             [this] { return pageIn(QStringLiteral("/ws/accountstatus"), PageMode::Garbage); }, download,
             "Account Status Signin Failed", "Couldn't Signin for Account Status Information", {}},
        };
    }

    std::unique_ptr<ebayfeesform> form;
};

TEST_P(DownloadOneBox, OneFailureShowsOneBox)
{
    const std::vector<OneBoxRow> table = rows();
    ASSERT_LT(GetParam(), static_cast<int>(table.size()));
    test::runOneBoxRow(table[static_cast<size_t>(GetParam())]);
    EXPECT_EQ(form->ledger().Rows(), 1) << "no fee was read";
    // eBay's answer to the account page's sign-in is opened for the seller to read when one came,
    // and only then.
    if (GetParam() == 2) {
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(opened[0].endsWith(QLatin1String("accountstatus_signinresult.htm"))) << opened[0].toStdString();
    } else {
        EXPECT_TRUE(opened.empty());
    }
}

std::string downloadRowName(const ::testing::TestParamInfo<int>& row)
{
    static const char* const names[] = {"SignInPageDown", "SignInMeetsMaintenance", "SignInPageWithoutItsMark"};
    return names[row.param];
}

INSTANTIATE_TEST_SUITE_P(Rows, DownloadOneBox, ::testing::Range(0, 3), downloadRowName);

} // namespace
} // namespace bm::fees_onebox_test
