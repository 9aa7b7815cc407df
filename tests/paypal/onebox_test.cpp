#include "paypalkit.h"
#include "processkit.h"

#include "support/memorysecretstore.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"

#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordmodel.h"
#include "core/storetransaction.h"
#include "invoice/invoicerows.h"
#include "invoice/ui/invoiceform.h"
#include "paypal/paymentdetails.h"
#include "paypal/paypalhooks.h"
#include "paypal/ui/paypalpaymentsform.h"
#include "paypal/ui/pppbadform.h"
#include "platform/secrets.h"
#include "platform/tablefile.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// One failure, one box: each of PayPal's multi-step commands, started from its window as the seller
// starts it, under a failed save, a failed read or a refused answer from PayPal, shows the one box
// that says what the seller can do, and nothing after it.
namespace bm::paypal_onebox_test {
namespace {

using test::containing;
using test::FailureGuard;
using test::OneBoxRow;
using test::ScriptedDialogHost;

// A click on a button of the processor's toolbar.
void press(paypalpaymentsform& form, const char* key)
{
    auto* toolbar = form.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    ASSERT_NE(toolbar, nullptr);
    QWidget* button = toolbar->widgetForAction(form.button(QLatin1String(key)));
    ASSERT_NE(button, nullptr) << key;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Process over a payment for the record of "Current & Recent" and one for a record of "Not Paid!".
class ProcessOneBox : public processtest::ProcessTest, public ::testing::WithParamInterface<int>
{
protected:
    void TearDown() override
    {
        form.reset();
        unloadpppbadform();
        setCommitProbe({});
        processtest::ProcessTest::TearDown();
    }
    // `paidKnown`: the status the run adds is there already, so no status table is written.
    void arrange(bool paidKnown)
    {
        if (paidKnown)
            brindgrid().AddItem({QString(), kPaid, QString(), QStringLiteral("paid")});
        folder(kCurrent, {{{"Item #", "101"}, {"Invoice #", "10001"}, {"Current Bid", "5.00"}, {"Key", "1"}}});
        folder(kNotPaid, {{{"Item #", "102"}, {"Invoice #", "10002"}, {"Current Bid", "7.00"}, {"Key", "2"}}});
        payment({{"REF", "F1"}, {"Invoice#", "10001"}, {"Amount", "5.00"}});
        payment({{"REF", "F2"}, {"Invoice#", "10002"}, {"Amount", "7.00"}});
        savedetailsfile(details);
        loadfolder(g().currentfolderkey);
    }
    // Two shopping carts of two lines, each line a new record that needs an invoice number and a
    // record key.
    void arrangeCarts()
    {
        brindgrid().AddItem({QString(), kPaid, QString(), QStringLiteral("paid")});
        folder(kCurrent, {});
        for (const char* ref : {"CART1", "CART2"}) {
            payment({{"REF", ref}, {"Cart", "1"}, {"UserID", "x@example.com"}, {"Item#", "C-7"}, {"Qty", "1"},
                     {"Price", "6.00"}, {"Description", "Mug"}, {"Amount", "6.00"}});
            payment({{"REF", ref}, {"Cart", "1"}, {"Item#", "S-1"}, {"Qty", "1"}, {"Price", "0.00"}, {"Description", "Shirt"}});
        }
        savedetailsfile(details);
        loadfolder(g().currentfolderkey);
    }
    void processByMouse()
    {
        form = std::make_unique<paypalpaymentsform>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        press(*form, "Process");
    }

    std::vector<OneBoxRow> rows()
    {
        const auto process = [this] { processByMouse(); };
        return {
            {"the status the run adds cannot be written", [this] { arrange(false); }, {},
             [] { return test::failingSaves(SaveStep::Rename); }, process, "Processing Incomplete",
             containing(QStringLiteral("The status \"Paid via PayPal\" could not be added")), {},
             /*staysUntilTheEnd=*/true},
            {"the run's journal cannot be written", [this] { arrange(true); }, {},
             [] { return test::failingSaves(SaveStep::Write); }, process, "Error Processing Payments",
             containing(QStringLiteral("Processing stopped before every payment was looked at")), {},
             /*staysUntilTheEnd=*/true},
            {"a folder cannot be written", [this] { arrange(true); }, {},
             [] {
                 return test::whileInForce(
                     [] {
                         setCommitProbe([](CommitStep step, int) {
                             if (step == CommitStep::Switch)
                                 throw TableFileError(TableFileError::Kind::Unwritable,
                                                      QStringLiteral("Paid_via_PayPal.dat"),
                                                      QStringLiteral("the disk is full"));
                         });
                     },
                     [] { setCommitProbe({}); });
             },
             process, "Error Saving Data",
             containing(QStringLiteral("the disk is full. The payments could not all be written to the folders; "
                                       "they are applied by the next run.")),
             {}},
            {"a searched folder cannot be read",
             [this] {
                 arrange(true);
                 hooks().archive.restoredata.fill([this] { ++restoresOffered; });
             },
             {}, [] { return test::unreadable(folderfilepath(QStringLiteral("ST-Not Paid!"))); }, process,
             "Error Loading Data :(",
             containing(QStringLiteral("Permission denied. The folder \"Not Paid!\" could not be read, so no payment "
                                       "was processed.")),
             {}},
            // The key counter unusable, and the repair cannot read "Completed", which the run does not search.
            {"no record key can be issued",
             [this] {
                 arrangeCarts();
                 folder(QStringLiteral("Completed"), {{{"Item #", "100"}, {"Key", "9"}}});
                 writeFileAtomically(g().apppath + QStringLiteral("/Data/Index.dat"), QByteArray("x"));
             },
             {}, [] { return test::unreadable(folderfilepath(QStringLiteral("ST-Completed"))); }, process,
             "Error Processing Payments",
             containing(QStringLiteral("No record key can be issued: the key counter \\Data\\Index.dat is unusable")),
             {}},
            // Nothing else is written: no payment gets a number, so none reaches a folder.
            {"the invoice counter cannot be saved for any payment", [this] { arrangeCarts(); }, {},
             [] { return test::failingSaves(SaveStep::Rename); }, process, "Error Saving Invoice Number",
             containing(QStringLiteral("No invoice number was given. The payments that needed a number were listed as "
                                       "\"No Invoice Number\".")),
             {}, /*staysUntilTheEnd=*/true},
        };
    }

    static inline const QString kCurrent = QStringLiteral("Current & Recent");
    static inline const QString kNotPaid = QStringLiteral("Not Paid!");
    static inline const QString kPaid = QStringLiteral("Paid via PayPal");
    std::unique_ptr<paypalpaymentsform> form;
    int restoresOffered = 0;
};

TEST_P(ProcessOneBox, OneFailureShowsOneBox)
{
    const std::vector<OneBoxRow> table = rows();
    ASSERT_LT(GetParam(), static_cast<int>(table.size()));
    test::runOneBoxRow(table[static_cast<size_t>(GetParam())]);
    // The box of a folder that could not be read leads to the backup's restore, offered once.
    EXPECT_EQ(restoresOffered, GetParam() == 3 ? 1 : 0);
}

std::string processRowName(const ::testing::TestParamInfo<int>& row)
{
    static const char* const names[] = {"StatusCannotBeAdded", "JournalCannotBeWritten", "FolderCannotBeWritten",
                                        "FolderCannotBeRead",  "KeyCannotBeIssued",      "InvoiceCounterCannotBeSaved"};
    return names[row.param];
}

INSTANTIATE_TEST_SUITE_P(Rows, ProcessOneBox, ::testing::Range(0, 6), processRowName);

// A desktop secret store that does not answer: it takes no password.
class SilentSecretStore final : public SecretStore
{
public:
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
    bool remove(const QString&) override { return false; }
    Lookup lookup(const QString&) override { return {Found::NoAnswer, QString()}; }
};

class ProcessClose : public ProcessOneBox
{
protected:
    void TearDown() override
    {
        installSecretStore(&test::memorySecrets());
        ProcessOneBox::TearDown();
    }
};

// The disk refused the run's journal and the seller heard it; the PayPal password typed this
// session is then refused by the secret store as the window closes: that is another failure (the
// next start fills in the old password), and it is told.
TEST_F(ProcessClose, WhatTheSecretStoreRefusesAtTheCloseIsToldAfterARunTheDiskRefused)
{
    arrange(true);
    SilentSecretStore silent;
    installSecretStore(&silent);
    settings().paypalpasswordunknown = false;
    settings().paypalpassword = QStringLiteral("typed this session");
    ScriptedDialogHost host;
    FailureGuard full = test::failingSaves(SaveStep::Write);
    host.expectMessage("Error Processing Payments", containing(QStringLiteral("Processing stopped")), MsgResult::Ok)
        .whenShown([&full] { full.reset(); });
    host.expectMessage("Password Storage", containing(QStringLiteral("The PayPal password could not be saved in")),
                       MsgResult::Ok);
    processByMouse();
    full.reset();
    EXPECT_EQ(host.pending(), 0) << "the password the store refused was not told";
}

// Download under a PayPal that refuses or a disk that takes nothing.
class DownloadOneBox : public paypaltest::PayPalTest, public ::testing::WithParamInterface<int>
{
protected:
    void TearDown() override
    {
        form.reset();
        paypaltest::PayPalTest::TearDown();
    }
    void downloadByMouse()
    {
        form = std::make_unique<paypalpaymentsform>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        press(*form, "Download");
    }
    int logins() const { return paypalRequests().filter(QStringLiteral("/cgi-bin/login")).size(); }

    std::vector<OneBoxRow> rows()
    {
        const auto download = [this] { downloadByMouse(); };
        const auto confirm = [](ScriptedDialogHost& host) {
            host.expectMessage("Confirm Download Payments", "Download Payments from PayPal?", MsgResult::Yes);
        };
        return {
            {"PayPal is down for maintenance at the sign-in", {}, confirm,
             [this] {
                 return test::whileInForce(
                     [this] { sim->setFailure(sim::Site::PayPal, QStringLiteral("/cgi-bin/login"), sim::PageMode::Maintenance); },
                     [this] { sim->clearFailures(); });
             },
             download, "PayPal Login Failed", "PayPal is Down for Maintenance", {}},
            // The first page comes back as PayPal's sign-in page once; signing in again meets the
            // maintenance notice (switched on once the first sign-in was answered).
            {"PayPal goes down for maintenance while the session is renewed", {}, confirm,
             [this] {
                 auto watch = std::make_shared<QTimer>();
                 QObject::connect(watch.get(), &QTimer::timeout, [this, w = watch.get()] {
                     if (logins() < 1)
                         return;
                     sim->setFailure(sim::Site::PayPal, QStringLiteral("/cgi-bin/login"), sim::PageMode::Maintenance);
                     w->stop();
                 });
                 sim->setFailure(sim::Site::PayPal, QStringLiteral("/cgi-bin/history"), sim::PageMode::SignedOut, QString(), 1);
                 watch->start(0);
                 return test::whileInForce([] {}, [this, watch] {
                     watch->stop();
                     sim->clearFailures();
                 });
             },
             download, "PayPal Login Failed",
             containing(QStringLiteral("PayPal is Down for Maintenance\r\n\r\nNot everything could be read from PayPal")),
             {}},
            {"the payment table cannot be saved", {}, confirm, [] { return test::failingSaves(SaveStep::Rename); },
             download, "Download Incomplete", containing(QStringLiteral("Not everything could be read from PayPal")), {}},
        };
    }

    std::unique_ptr<paypalpaymentsform> form;
};

TEST_P(DownloadOneBox, OneFailureShowsOneBox)
{
    const std::vector<OneBoxRow> table = rows();
    ASSERT_LT(GetParam(), static_cast<int>(table.size()));
    test::runOneBoxRow(table[static_cast<size_t>(GetParam())]);
}

std::string downloadRowName(const ::testing::TestParamInfo<int>& row)
{
    static const char* const names[] = {"SignInMeetsMaintenance", "SignInAgainMeetsMaintenance", "TableCannotBeSaved"};
    return names[row.param];
}

INSTANTIATE_TEST_SUITE_P(Rows, DownloadOneBox, ::testing::Range(0, 3), downloadRowName);

// The invoice window's "Retrieve Address from PayPal" (a double click on its address caption) asks
// eBay for the sale's PayPal payment and PayPal for its address: under an eBay or a PayPal down for
// maintenance it shows the one box that says so, and no "PayPal Address Unavailable" after it.
class AddressOneBox : public paypaltest::PayPalTest, public ::testing::WithParamInterface<int>
{
protected:
    void TearDown() override
    {
        unloadinvoiceform();
        paypaltest::PayPalTest::TearDown();
    }
    // The invoice of the demo buyer's camera, paid through PayPal, shown; the seller known to eBay.
    void arrange()
    {
        readyForEbay();
        fillpaypalhooks();
        invoiceform& form = getinvoiceform();
        form.initialize();
        Grid& items = form.items();
        const int row = firstfreeitemrow(items);
        for (const QString& key : SaleRecordKeys())
            items.setText(row, key, QString());
        items.setText(row, col::ItemNumber, QStringLiteral("110245770201"));
        items.setText(row, col::UserID, QStringLiteral("camera_doc"));
        items.setText(row, col::Qty, QStringLiteral("1"));
        items.setText(row, col::Key, QStringLiteral("1"));
        form.activatestuff();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    static void retrieveByMouse()
    {
        auto* caption = getinvoiceform().findChild<QLabel*>(QStringLiteral("Label2"));
        ASSERT_NE(caption, nullptr);
        QTest::mouseDClick(caption, Qt::LeftButton, {}, caption->rect().center());
    }
    FailureGuard downFor(sim::Site site, const QString& path)
    {
        return test::whileInForce([this, site, path] { sim->setFailure(site, path, sim::PageMode::Maintenance); },
                                  [this] { sim->clearFailures(); });
    }

    std::vector<OneBoxRow> rows()
    {
        const auto arranged = [this] { arrange(); };
        const auto confirm = [](ScriptedDialogHost& host) {
            host.expectMessage("Confirm Retrieve Address", "Retrieve Address from PayPal ?", MsgResult::Yes);
        };
        return {
            {"eBay is down for maintenance at the sign-in", arranged, confirm,
             [this] { return downFor(sim::Site::Ebay, QStringLiteral("/ws/signinanswer")); }, retrieveByMouse,
             "eBay Unavailable", "eBay is Down for Maintenance", {}},
            {"PayPal is down for maintenance at its sign-in", arranged, confirm,
             [this] { return downFor(sim::Site::PayPal, QStringLiteral("/cgi-bin/login")); }, retrieveByMouse,
             "PayPal Login Failed", "PayPal is Down for Maintenance", {}},
        };
    }
};

TEST_P(AddressOneBox, OneFailureShowsOneBox)
{
    const std::vector<OneBoxRow> table = rows();
    ASSERT_LT(GetParam(), static_cast<int>(table.size()));
    test::runOneBoxRow(table[static_cast<size_t>(GetParam())]);
    EXPECT_TRUE(getinvoiceform().addresstext().trimmed().isEmpty()) << "no address came of it";
}

std::string addressRowName(const ::testing::TestParamInfo<int>& row)
{
    static const char* const names[] = {"EbaySignInMeetsMaintenance", "PayPalSignInMeetsMaintenance"};
    return names[row.param];
}

INSTANTIATE_TEST_SUITE_P(Rows, AddressOneBox, ::testing::Range(0, 2), addressRowName);

} // namespace
} // namespace bm::paypal_onebox_test
