/*
 * Drives the PayPal preferences dialog and the window of unprocessed payments through real key and
 * mouse events, then checks what each leaves behind. For the preferences, typed text goes from the
 * boxes into settings(), from there to config.cfg, and the password to an in-memory secret store;
 * the tests compare these places with each other. For the list, rows are put straight into the
 * window's grid and the checks follow their order, their look and the page a double click shows.
 * Both fixtures point g().apppath at a folder under the test data home and make the subfolder they
 * need first.
 */
#include "support/desktopopener.h"
#include "support/headerfit.h"
#include "support/memorysecretstore.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/valueprinters.h"

#include "core/configfile.h"
#include "core/globals.h"
#include "core/settings.h"
#include "paypal/paymentdetails.h"
#include "paypal/ui/paypalprefsform.h"
#include "paypal/ui/pppbadform.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "web/netform.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace bm::prefsandlist_test {
namespace {

// The key the password has in the secret store; the tests look it up there directly, without going
// through the dialog.
const QString kPasswordSecret = QStringLiteral("paypal-password");
// Must match the program's own default link letter for letter, since the tests compare it whole,
// placeholders in brackets included.
const QString kDefaultLink =
    QStringLiteral("https://www.paypal.com/cgi-bin/webscr?cmd=_xclick&business=[EMAIL]&item_name=[INVOICE]&amount=[AMOUNT]");

// The dialog's controls are found by object name: Text1 is the payment link, Text2 the e-mail
// address, Text3 the password and Check1 the address option; Command1 applies, Command2 opens the
// help and Command3 cancels.
class PayPalPreferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g().apppath = test::dataHome() + QStringLiteral("/app");
        QDir().mkpath(g().apppath + QStringLiteral("/Config"));
    }
    // Each call builds a new dialog and then destroys the one before, so references from an
    // earlier open() or control() must not be used after it. Settings a test wants shown have to
    // be set before the call.
    paypalprefsform& open()
    {
        form = std::make_unique<paypalprefsform>();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }
    // Searches the dialog opened last, so open() has to come first; the type must fit the control
    // as well as the name.
    template <typename T>
    T& control(const char* name)
    {
        T* found = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // Replaces a box's text by typing, as the seller does.
    void retype(const char* box, const QString& text)
    {
        QLineEdit& edit = control<QLineEdit>(box);
        edit.setFocus();
        edit.selectAll();
        // Delete empties the box by itself, so an empty text works too: keyClicks then sends
        // nothing and the box stays empty.
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, text);
    }
    // The settings as config.cfg and the secret store hold them (a fresh read).
    Settings saved()
    {
        // loadconfig() overwrites the live settings, so they are copied first and put back
        // afterwards; the caller gets what was read, and settings() ends as it was.
        const Settings live = settings();
        loadconfig();
        const Settings read = settings();
        settings() = live;
        return read;
    }

    std::unique_ptr<paypalprefsform> form;
};

TEST_F(PayPalPreferences, ApplyKeepsWhatWasTypedAndThePasswordOnlyInTheSecretStore)
{
    settings().paypalemail = QStringLiteral("old@example.com");
    settings().paypalgetaddress = 0;
    paypalprefsform& f = open();
    EXPECT_EQ(control<QLineEdit>("Text2").text(), QStringLiteral("old@example.com"));
    // The test sets no link template, so this is the default the settings start with.
    EXPECT_EQ(control<QLineEdit>("Text1").text(), kDefaultLink);
    EXPECT_FALSE(control<QCheckBox>("Check1").isChecked());
    EXPECT_TRUE(control<QLineEdit>("Text2").hasFocus());
    retype("Text2", QStringLiteral("seller@example.com"));
    retype("Text3", QStringLiteral("s&cr3t \"pw\""));
    // s&cr3t has 6 characters, the space is 1 and "pw" with its quotes 4: 11 stars.
    EXPECT_EQ(control<QLineEdit>("Text3").displayText(), QString(11, QLatin1Char('*'))) << "one * per character";
    retype("Text1", QStringLiteral("https://www.paypal.com/pay?to=[EMAIL]&for=[INVOICE]&sum=[AMOUNT]"));
    QTest::mouseClick(&control<QCheckBox>("Check1"), Qt::LeftButton);
    QTest::mouseClick(&control<QPushButton>("Command1"), Qt::LeftButton);
    // Apply only hides the dialog; the fixture still owns it, so f stays valid until the next
    // open().
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(settings().paypalemail, QStringLiteral("seller@example.com"));
    EXPECT_EQ(settings().paypalpassword, QStringLiteral("s&cr3t \"pw\""));
    EXPECT_EQ(settings().paypalgetaddress, 1);

    QFile file(configfilepath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray config = file.readAll();
    // Only the part before the space and the quotes is searched for, so a file that wrote those
    // differently would still be caught.
    EXPECT_FALSE(config.contains("s&cr3t")) << "the password is in no file";
    EXPECT_EQ(test::memorySecrets().values().value(kPasswordSecret), QStringLiteral("s&cr3t \"pw\""));
    const Settings read = saved();
    EXPECT_EQ(read.paypalemail, QStringLiteral("seller@example.com"));
    EXPECT_EQ(read.paypalpassword, QStringLiteral("s&cr3t \"pw\""));
    EXPECT_EQ(read.paypallinktemplate, QStringLiteral("https://www.paypal.com/pay?to=[EMAIL]&for=[INVOICE]&sum=[AMOUNT]"));
    EXPECT_EQ(read.paypalgetaddress, 1);

    // The next opening shows them again.
    open();
    EXPECT_EQ(control<QLineEdit>("Text3").text(), QStringLiteral("s&cr3t \"pw\""));
    EXPECT_TRUE(control<QCheckBox>("Check1").isChecked());
}

// Covers all places Apply would write to: the live settings, the config file and the secret store.
// None of them holds anything of the typed text, and the config file is not even created.
TEST_F(PayPalPreferences, CancelLeavesTheSettingsAndTheFilesAsTheyWere)
{
    settings().paypalemail = QStringLiteral("keep@example.com");
    open();
    retype("Text2", QStringLiteral("typed@example.com"));
    retype("Text3", QStringLiteral("typed"));
    QTest::mouseClick(&control<QPushButton>("Command3"), Qt::LeftButton);
    EXPECT_EQ(settings().paypalemail, QStringLiteral("keep@example.com"));
    EXPECT_TRUE(settings().paypalpassword.isEmpty());
    EXPECT_FALSE(QFile::exists(configfilepath()));
    EXPECT_TRUE(test::memorySecrets().values().isEmpty());
}

TEST_F(PayPalPreferences, EmptiedFieldsAreSavedEmptyAndAnEmptyLinkComesBackAsTheDefault)
{
    settings().paypalpassword = QStringLiteral("gone soon");
    open();
    retype("Text3", QString());
    retype("Text1", QString());
    QTest::mouseClick(&control<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_TRUE(settings().paypalpassword.isEmpty());
    EXPECT_TRUE(settings().paypallinktemplate.isEmpty());
    // An empty password leaves no entry in the store, rather than an entry with an empty value.
    EXPECT_FALSE(test::memorySecrets().values().contains(kPasswordSecret));
    // The live template stays empty after Apply; the default appears only when loadconfig() reads
    // the settings again, which saved() does.
    EXPECT_EQ(saved().paypallinktemplate, kDefaultLink) << "the next start puts the default back";
}

TEST_F(PayPalPreferences, APaymentLinkLongerThanItsBoxShowsItsBeginning)
{
    settings().paypallinktemplate = kDefaultLink;
    open();
    QLineEdit& link = control<QLineEdit>("Text1");
    // Guards the premise: with a link that fits its box, the cursor check below would say nothing
    // about which end is in view.
    ASSERT_GT(link.fontMetrics().horizontalAdvance(kDefaultLink), link.width()) << "the link is longer than its box";
    // A QLineEdit scrolls to keep its cursor in view, and setting a text puts the cursor at the
    // end; position 0 is what brings the beginning of the link into sight.
    EXPECT_EQ(link.cursorPosition(), 0);
}

// A password the secret store did not give at start-up shows as an empty box; Apply without typing
// into it leaves the stored password alone.
TEST_F(PayPalPreferences, APasswordTheStoreDidNotGiveIsNotErasedByAnUntouchedBox)
{
    test::memorySecrets().write(kPasswordSecret, QStringLiteral("stored"));
    settings().paypalpassword.clear();
    // The flag tells a password that could not be read from one that is really empty; both have an
    // empty paypalpassword.
    settings().paypalpasswordunknown = true;
    open();
    // Another box is changed so that Apply has something to save while Text3 stays untouched.
    retype("Text2", QStringLiteral("seller@example.com"));
    QTest::mouseClick(&control<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(test::memorySecrets().values().value(kPasswordSecret), QStringLiteral("stored"));
    // The flag outlives an Apply that left the password alone, so a later Apply still knows that
    // the empty box means nothing.
    EXPECT_TRUE(settings().paypalpasswordunknown);
    // Typed, it replaces the stored one.
    open();
    retype("Text3", QStringLiteral("new"));
    QTest::mouseClick(&control<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(test::memorySecrets().values().value(kPasswordSecret), QStringLiteral("new"));
    EXPECT_FALSE(settings().paypalpasswordunknown);
}

TEST_F(PayPalPreferences, HelpOpensTheVendorsPageAndTheDialogStays)
{
    // The list of opened addresses is shared, so it is emptied before the click is counted.
    test::openedUrls().clear();
    paypalprefsform& f = open();
    QTest::mouseClick(&control<QPushButton>("Command2"), Qt::LeftButton);
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_TRUE(test::openedUrls().front().toString().endsWith(QStringLiteral("/Help/paypalsetup.htm")));
    EXPECT_TRUE(f.isVisible());
}

// ---- the unprocessed payments window ----

class UnprocessedList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g().apppath = test::dataHome() + QStringLiteral("/app");
        QDir().mkpath(g().apppath + QStringLiteral("/Troubleshooting"));
    }
    // getpppbadform() hands out one shared window; unloading it keeps rows and the shown page from
    // reaching the next test.
    void TearDown() override { unloadpppbadform(); }
    // Row 0 holds the captions, so the old row count is the index of the new row: with the header
    // alone, Rows() is 1 and the payment goes to row 1. Nothing is sorted here.
    static void add(const QString& status, const QString& date, const QString& amount, const QString& ref)
    {
        Grid& grid = getpppbadform().grid();
        const int r = grid.Rows();
        grid.setRows(r + 1);
        grid.setText(r, pppcol::PaymentStatus, status);
        grid.setText(r, pppcol::DateOfPayment, date);
        grid.setText(r, pppcol::PaymentAmount, amount);
        grid.setText(r, pppcol::REF, ref);
    }
    static GridView& view() { return *getpppbadform().findChild<GridView*>(QStringLiteral("pppgrid")); }
};

// The dates tell a sort by date from one by text: newest first gives B, A, C, while the texts in
// descending order (Jan, Feb, Dec) would give B, C, A.
TEST_F(UnprocessedList, ListsThePaymentsNewestFirstWithTheirReferenceHidden)
{
    pppbadform& bad = getpppbadform();
    EXPECT_FALSE(bad.isVisible()) << "made hidden";
    add(QStringLiteral("Uncleared"), QStringLiteral("Dec-30-2025"), QStringLiteral("12.00"), QStringLiteral("A"));
    add(QStringLiteral("Could Not Determine"), QStringLiteral("Jan-02-2026"), QStringLiteral("8.50"), QStringLiteral("B"));
    add(QStringLiteral("Pending"), QStringLiteral("Feb-28-2025"), QStringLiteral("1.00"), QStringLiteral("C"));
    bad.sortnewestfirst();
    EXPECT_EQ((QStringList{bad.grid().text(1, pppcol::REF), bad.grid().text(2, pppcol::REF), bad.grid().text(3, pppcol::REF)}),
              (QStringList{"B", "A", "C"}));
    const Grid& grid = bad.grid();
    EXPECT_EQ(grid.rowTexts(0), (QStringList{"Payment Status", "Date of Payment", "Payment Amount", "REF"}));
    // REF is hidden in both the grid's width and the view, but its text stays readable, as the
    // checks above show.
    EXPECT_EQ(grid.ColWidth(3), Twips(0));
    EXPECT_TRUE(view().isColumnHidden(3));
    EXPECT_EQ(grid.ColWidth(0), Twips(4400));
    EXPECT_EQ(grid.ColAlignment(2), ColAlign::Right);
    // Every caption stands whole in its column, at the window's own size and at 1280x800.
    bad.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bad));
    for (const QSize size : {bad.size(), QSize(1280, 800)}) {
        bad.resize(size);
        // Lets the resize be handled before the header is measured.
        doevents();
        EXPECT_EQ(test::cutcaptions(*view().horizontalHeader()), QStringList()) << size.width() << "x" << size.height();
    }
    // A second run starts from an empty list.
    bad.initialize();
    EXPECT_EQ(bad.grid().Rows(), 1);
}

// The file ends its lines with CR LF. Splitting at LF leaves the CR on each of the six lines and
// an empty seventh piece after the last one.
TEST_F(UnprocessedList, TheExplanationIsItsSixFixedLines)
{
    writepppnote();
    QFile file(pppbadnotepath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "<html><body><font color=red size=3 face=Berling Antiqua><center><strong>UnProcessed PayPal "
                        "Payments</strong></center></font>\r");
    EXPECT_EQ(lines[1], "<p><font size=2 face=Berling Antiqua>Payments are not processed for the following reasons:</font></p>\r");
    EXPECT_EQ(lines[2], "<ul><li><font size=2 face=Berling Antiqua>The buyer did not pay Referencing the Item # in a proper "
                        "manner</font></li>\r");
    EXPECT_EQ(lines[3], "<li><font size=2 face=Berling Antiqua>The buyer did not pay using the Brindlemark Invoice #</font></li>\r");
    EXPECT_EQ(lines[4], "<li><font size=2 face=Berling Antiqua>Payment has not cleared yet</font></li>\r");
    EXPECT_EQ(lines[5], "</ul><p><font color=red size=3 face=Berling Antiqua><center>Double-Click Item to View "
                        "Details</center></font></p></body></html>\r");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(getpppbadform().shownpage(), pppbadnotepath());
}

// The two double clicks that must change nothing come first, while the explanation is still shown;
// after the saved page has opened they could no longer be told from a click that did nothing.
TEST_F(UnprocessedList, ADoubleClickShowsThePaymentsSavedPageAndTheHeaderNothing)
{
    writepppnote();
    // The reference has a character that is special in HTML, so the file name is taken from
    // referencefilename() and not spelled out here.
    const QString saved = referencefilename(QStringLiteral("K&1")) + QStringLiteral(".htm");
    TroubleshootingDump(saved, QStringLiteral("<html><body>Payment K&amp;1<script>alert(1)</script></body></html>"));
    add(QStringLiteral("Uncleared"), QStringLiteral("Jan-02-2026"), QStringLiteral("8.50"), QStringLiteral("K&1"));
    add(QStringLiteral("Uncleared"), QStringLiteral("Jan-01-2026"), QStringLiteral("3.00"), QStringLiteral("NOPAGE"));
    pppbadform& bad = getpppbadform();
    bad.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bad));
    // The header row.
    QHeaderView* header = view().horizontalHeader();
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(bad.shownpage(), pppbadnotepath());
    // A payment without a saved page.
    const QPoint second = view().visualRect(view().model()->index(1, 0)).center();
    // Qt's item views take a double click on a cell other than the one last pressed as a plain
    // press, so a single click goes first.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(view().viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(bad.shownpage(), pppbadnotepath());
    // A payment with its page.
    const QPoint first = view().visualRect(view().model()->index(0, 0)).center();
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(view().viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(bad.shownpage(), troubleshootingPath(saved));
}

} // namespace
} // namespace bm::prefsandlist_test
