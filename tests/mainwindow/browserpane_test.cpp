#include "web/webtestenv.h"

#include "support/controls.h"
#include "support/desktopopener.h"
#include "support/waitfor.h"

#include "core/appfolders.h"
#include "core/commandtable.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/refreshbook.h"
#include "core/windowstate.h"
#include "invoice/ui/invoiceform.h"
#include "mainwindow/bookmarks.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/mainform.h"
#include "mainwindow/tipform.h"
#include "mainwindow/workarea.h"
#include "platform/browser.h"
#include "platform/desktop.h"
#include "platform/gridview.h"
#include "platform/recordfile.h"
#include "platform/transfer.h"
#include "web/itempage.h"
#include "web/storewinners.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <memory>

#include <signal.h>

namespace bm::browserpane_test {
namespace {

using namespace bm::webtest;
using test::containing;
using test::ScriptedDialogHost;

// The main window on the screen against the simulator; the browser pane loads only from loopback.
class BrowserPaneWindow : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        sim->loadScenario(QStringLiteral("demo"));
        setBrowserAddressFilter([](const QUrl& url) { return url.host().startsWith(QLatin1String("127.")); });
        g().viewmode = QStringLiteral("SPLIT");
        g().splitposition = Twips(3000);
        settings().treewidth = Twips(2400);
        window = std::make_unique<mainform>();
        window->resize(1100, 750);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        follow();
    }
    void follow()
    {
        QObject::connect(&browser(), &Browser::BeforeNavigate, [this](const QUrl& url) { navigated.append(url); });
        QObject::connect(&browser(), &Browser::DocumentComplete, [this] { ++completed; });
    }
    // Runs the action and waits until the pane has completed a document since.
    template <typename Action>
    bool loads(Action&& action)
    {
        const int before = completed;
        action();
        return test::waitFor([&] { return completed > before; }, 20000);
    }
    void TearDown() override
    {
        window.reset();
        setBrowserAddressFilter({});
        WebTest::TearDown();
    }
    Browser& browser() { return window->workArea().WebBrowser(); }
    WorkArea& area() { return window->workArea(); }
    QString ebay(const QString& path) const { return sim->siteUrl(sim::Site::Ebay) + path; }
    QString anItem() const { return sim->state().items.front().itemnumber; }
    // Types into the address line and presses Enter.
    void enter(const QString& text)
    {
        auto* line = window->findChild<QLineEdit*>(QStringLiteral("browsertext"));
        line->setText(text);
        windowstate().status.setText(text);
        QTest::keyClick(line, Qt::Key_Return);
    }
    std::unique_ptr<mainform> window;
    QList<QUrl> navigated;
    int completed = 0;
};

TEST_F(BrowserPaneWindow, TypedCommandsRunWhateverTheirLetterCaseButNotWithBlanksAround)
{
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Reload Inventory", "Reload Inventory Data?", MsgResult::No);
        enter(QStringLiteral("reloadinventory"));
    }
    int reloads = 0;
    hooks().inventory.loadinventorygrid.fill([&] {
        if (++reloads > 1)
            throw std::runtime_error("the inventory file is damaged");
    });
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Reload Inventory", "Reload Inventory Data?", MsgResult::Yes);
        enter(QStringLiteral("ReloadInventory"));
    }
    EXPECT_EQ(reloads, 1);
    // A failure of the handling is shown in the address line.
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Reload Inventory", "Reload Inventory Data?", MsgResult::Yes);
        enter(QStringLiteral("RELOADINVENTORY"));
    }
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Error | the inventory file is damaged"));

    enter(QStringLiteral("showtrouble"));
    ASSERT_NE(area().endedgridView(), nullptr);
    EXPECT_TRUE(area().endedgridView()->isVisible());
    EXPECT_TRUE(area().newstorewinnersgridView()->isVisible());
    const QRect grid = area().fromgridView().geometry();
    EXPECT_EQ(area().endedgridView()->geometry(),
              QRect(grid.left(), grid.top(), twipsToPixels(Twips(2500)), area().endedgridView()->height()));
    EXPECT_EQ(area().newstorewinnersgridView()->geometry().left(), grid.left() + twipsToPixels(Twips(2510)));
    enter(QStringLiteral("HIDETROUBLE"));
    EXPECT_FALSE(area().endedgridView()->isVisible());
    EXPECT_FALSE(area().newstorewinnersgridView()->isVisible());
    EXPECT_TRUE(navigated.isEmpty());

    // With a blank around it the word is an address without a dot, and no address the pane opens.
    {
        ScriptedDialogHost host;
        host.expectMessage("Address Not Opened", containing(QStringLiteral("\"SHOWTROUBLE\"")), MsgResult::Ok);
        enter(QStringLiteral(" SHOWTROUBLE"));
    }
    EXPECT_FALSE(area().endedgridView()->isVisible());
}

TEST_F(BrowserPaneWindow, TheStoreWinnerViewShowsTheListSortedWhileItsTrimStillDropsTheOldest)
{
    // A full list, the oldest first; the keys of the later sales sort before those of the earlier.
    Grid& list = newstorewinnersgrid();
    const int full = 10001;
    {
        Grid::UpdateGuard guard(list);
        for (int n = 0; n < full; ++n)
            list.AddItem(
                {QStringLiteral("buyer%1").arg(full - n, 5, 10, QLatin1Char('0')), QString::number(4000000 + n)});
    }
    enter(QStringLiteral("SHOWTROUBLE"));
    GridView* view = area().newstorewinnersgridView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    const auto shownFirst = [&] { return view->model()->index(0, 0).data().toString(); };
    EXPECT_EQ(shownFirst(), QStringLiteral("buyer00001"));
    // The view follows the live list.
    list.AddItem({QStringLiteral("buyer00000"), QStringLiteral("4999999")});
    EXPECT_TRUE(test::waitFor([&] { return shownFirst() == QLatin1String("buyer00000"); }, 5000));

    // The trim after a refresh drops the oldest two, not the newest.
    savestorewinners();
    ASSERT_EQ(list.Rows(), 9999);
    EXPECT_GE(list.FindRow(QStringLiteral("buyer00000"), 0, 0), 0);
    EXPECT_GE(list.FindRow(QStringLiteral("buyer00001"), 0, 0), 0);
    EXPECT_LT(list.FindRow(QStringLiteral("buyer10001"), 0, 0), 0);
    EXPECT_LT(list.FindRow(QStringLiteral("buyer10000"), 0, 0), 0);
}

TEST_F(BrowserPaneWindow, TypedAddressesAndItemNumbersOpenTheirPages)
{
    const struct {
        QString typed;
        QString opened;    // the address the pane is sent to; empty: none
        QString lineAfter; // the address line right after Enter
    } cases[] = {
        {QStringLiteral("1000000"), QStringLiteral("http://www.1000000.com"), QStringLiteral("1000000")},
        {QStringLiteral("1000001"), itemviewaddress(QStringLiteral("1000001")),
         itemviewaddress(QStringLiteral("1000001"))},
        {QStringLiteral("5000000abc"), itemviewaddress(QStringLiteral("5000000abc")),
         itemviewaddress(QStringLiteral("5000000abc"))},
        {QStringLiteral("example"), QStringLiteral("http://www.example.com"), QStringLiteral("example")},
        {QStringLiteral("   "), QString(), QStringLiteral("   ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        navigated.clear();
        const int before = completed;
        enter(c.typed);
        EXPECT_EQ(windowstate().status.text(), c.lineAfter);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(navigated.isEmpty());
        } else {
            ASSERT_EQ(navigated.size(), 1);
            EXPECT_EQ(navigated.front(), QUrl(c.opened));
            // Only loopback pages load here; the others are refused before anything is sent.
            if (navigated.front().host().startsWith(QLatin1String("127."))) {
                EXPECT_TRUE(test::waitFor([&] { return completed > before; }, 20000));
            }
        }
    }
    EXPECT_TRUE(itemviewaddress(QStringLiteral("5000000abc"))
                    .endsWith(QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=5000000abc")));

    // A typed item number of the seller's opens eBay's item page for it; an address with a dot is
    // opened as typed.
    ASSERT_TRUE(loads([&] { enter(anItem()); }));
    EXPECT_TRUE(browser().html().contains(anItem()));
    const QString typed = ebay(QStringLiteral("/itm?item=")).mid(7) + anItem();
    ASSERT_TRUE(loads([&] { enter(typed); }));
    EXPECT_EQ(browser().LocationURL(), QStringLiteral("http://") + typed);
}

TEST_F(BrowserPaneWindow, AnAddressThePaneRefusesIsToldToTheSellerAndStaysInTheLine)
{
    for (const char* typed : {"mailto:buyer@example.com", "ftp://files.example.com/list.txt", "javascript:alert(1)",
                              "  news:comp.lang  "}) {
        SCOPED_TRACE(typed);
        navigated.clear();
        ScriptedDialogHost host;
        host.expectMessage("Address Not Opened",
                           containing(QStringLiteral("\"") + QString::fromUtf8(typed).trimmed() + QStringLiteral("\"")),
                           MsgResult::Ok);
        enter(QString::fromUtf8(typed));
        EXPECT_TRUE(navigated.isEmpty());
        EXPECT_EQ(windowstate().status.text(), QString::fromUtf8(typed)) << "the seller can correct what was typed";
    }
}

TEST_F(BrowserPaneWindow, EveryDefaultBookmarkOpensAPageTheSimulatorServes)
{
    Transfer transfer(QStringLiteral("bookmarks"));
    const auto bookmarks = defaultbookmarks();
    ASSERT_EQ(bookmarks.size(), 6u);
    for (const auto& [address, title] : bookmarks) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_TRUE(QUrl(address).host().startsWith(QLatin1String("127."))) << address.toStdString();
        // Served: an error status would raise.
        try {
            EXPECT_TRUE(transfer.getText(QUrl(address)).contains(QLatin1String("<html"), Qt::CaseInsensitive));
        } catch (const TransferError& e) {
            ADD_FAILURE() << address.toStdString() << ": " << e.what();
        }
        ASSERT_TRUE(loads([&] { navigatebrowser(address); }));
        EXPECT_EQ(browser().LocationURL(), address);
    }
}

// The main menu's "&Calculate USPS Shipping Charge": the calculator's query reaches the postal
// service (the simulator), whose answer the pane shows.
TEST_F(BrowserPaneWindow, TheShippingCalculatorShowsThePostalServicesAnswerInThePane)
{
    settings().originzip = QStringLiteral("10001");
    // The hooks the window's start-up fills (this window is shown without it).
    fillinvoicehooks();
    hooks().mainwindow.navigate.fill([](const QString& address) { navigatebrowser(address); });
    QAction* menu = window->commandsBinder().menuAction(QStringLiteral("calcsh"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isEnabled()) << "the calculator is part of the program";
    ScriptedDialogHost host;
    host.expectDialog("shippingform", [](QDialog& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        auto& destination = test::control<QComboBox>(d, "Combo2");
        destination.setFocus();
        QTest::keyClicks(destination.lineEdit(), QStringLiteral("90012"));
        QTest::keyClicks(&test::control<QLineEdit>(d, "Text4"), QStringLiteral("4"));
        QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
        return d.result();
    });
    ASSERT_TRUE(loads([&] { menu->trigger(); }));
    EXPECT_EQ(host.pending(), 0);
    ASSERT_FALSE(navigated.isEmpty());
    EXPECT_EQ(navigated.back().path(), QStringLiteral("/speed.asp"));
    const QString page = browser().html();
    EXPECT_TRUE(page.contains(QStringLiteral("From ZIP Code 10001 to ZIP Code 90012, 1 lb 4 oz"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Priority Mail")));
}

TEST_F(BrowserPaneWindow, OnlyTheFirstLineOfATextOfSeveralLinesStays)
{
    windowstate().status.setText(QStringLiteral("first line\r\nsecond line"));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("first line"));
    auto* line = window->findChild<QLineEdit*>(QStringLiteral("browsertext"));
    EXPECT_EQ(line->text(), QStringLiteral("first line"));
    windowstate().status.setText(QStringLiteral("pasted\nbelow"));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("pasted"));
}

TEST_F(BrowserPaneWindow, TheBrowsersEventsWriteTheStatusLineAndProgressOnlyWhileThePaneShows)
{
    windowstate().progress.setMaximum(100);
    // A page that takes a while, so that it comes in by steps.
    sim->setSlowDelayMs(400);
    sim->setPageMode(QStringLiteral("/itm"), sim::PageMode::Slow);
    const QString address = ebay(QStringLiteral("/itm?item=")) + anItem();
    statusTexts.clear();
    g().pageloaded = false;
    ASSERT_TRUE(browser().navigateAndWait(address, 20000));
    EXPECT_TRUE(g().pageloaded);
    ASSERT_GE(statusTexts.size(), 2);
    EXPECT_EQ(statusTexts.front(), QStringLiteral("Navigating..."));
    EXPECT_EQ(statusTexts.back(), address);
    EXPECT_EQ(windowstate().progress.value(), 0);
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](int v) { return v > 0; }))
        << ::testing::PrintToString(progress);

    // Hidden in the grid view: the status line is left alone, the page still counts as loaded.
    g().viewmode = QStringLiteral("GRID");
    setviewmode();
    windowstate().status.setText(QStringLiteral("\"Paid\"  3 Records"));
    statusTexts.clear();
    g().pageloaded = false;
    ASSERT_TRUE(browser().navigateAndWait(ebay(QStringLiteral("/")), 20000));
    EXPECT_TRUE(g().pageloaded);
    EXPECT_TRUE(statusTexts.isEmpty());
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("\"Paid\"  3 Records"));
}

TEST_F(BrowserPaneWindow, AnItemPageOpensInThePaneWhichAGridViewThenShowsOrInTheDesktopsBrowser)
{
    installServedTable();
    const QString page = getebayvar(QStringLiteral("pageurl"), 1);
    const struct {
        QString number;
        QString address;
    } cases[] = {
        {QStringLiteral("BV-123"), QStringLiteral("http://bv.example/listings/details/index_asp.asp?itemnum=123")},
        {QStringLiteral("OS-77"), QStringLiteral("http://os.example/cgi-bin/auctions.cgi?PAGE=PRODDET&PRODUCTID=77")},
        {QStringLiteral("  ") + anItem() + QStringLiteral(" "), page + anItem()},
        {QStringLiteral("0"), QString()},
        {QStringLiteral("N/A"), QString()},
        {QStringLiteral("AZ-5551212"), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(itempageaddress(c.number), c.address) << c.number.toStdString();

    // Outside: the desktop's browser.
    test::openedUrls().clear();
    openitempage(anItem(), true);
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_EQ(test::openedUrls().front(), QUrl(page + anItem()));
    openitempage(QStringLiteral("N/A"), true);
    EXPECT_EQ(test::openedUrls().size(), 1u);

    // Inside from the grid view: the split view shows the pane with the page.
    g().viewmode = QStringLiteral("GRID");
    setviewmode();
    ASSERT_TRUE(loads([&] { openitempage(anItem(), false); }));
    EXPECT_EQ(g().viewmode, QStringLiteral("SPLIT"));
    EXPECT_TRUE(browser().isVisible());
    EXPECT_EQ(browser().LocationURL(), page + anItem());
    // From the browser view the view stays.
    g().viewmode = QStringLiteral("BROWSER");
    setviewmode();
    ASSERT_TRUE(loads([&] { openitempage(anItem(), false); }));
    EXPECT_EQ(g().viewmode, QStringLiteral("BROWSER"));
}

TEST_F(BrowserPaneWindow, StopEndsAPageThatDoesNotCome)
{
    sim->setPageMode(QStringLiteral("/itm"), sim::PageMode::NeverAnswers);
    navigatebrowser(ebay(QStringLiteral("/itm?item=")) + anItem());
    ASSERT_TRUE(test::waitFor([&] { return browser().Busy(); }, 5000));
    ASSERT_TRUE(loads([] { commandtable().run(commandkeys::Stop); }));
    EXPECT_FALSE(browser().Busy());
    // Nothing long was running: no stop flag is left for the next operation to trip over.
    EXPECT_FALSE(g().dialogcancelled);
}

// The engine's page process dies (a crash, a kill, a failed start): the seller is told why the
// pane stays blank, and the next address opens again.
TEST_F(BrowserPaneWindow, AnEndedPageProcessIsToldAndTheNextAddressOpensAgain)
{
    ASSERT_TRUE(loads([&] { navigatebrowser(ebay(QStringLiteral("/itm?item=")) + anItem()); }));
    const qint64 pid = pageProcessId(browser());
    ASSERT_GT(pid, 0);
    ScriptedDialogHost host;
    host.expectMessage("Browser Engine Error", containing(QStringLiteral("was killed")), MsgResult::Ok);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 20000));
    EXPECT_TRUE(loads([&] { navigatebrowser(ebay(QStringLiteral("/itm?item=")) + anItem()); }));
}

TEST(BrowserPaneServices, CompletingAnAddressAndTellingItemNumbers)
{
    EXPECT_EQ(completeurl(QStringLiteral("ebay")), QStringLiteral("www.ebay.com"));
    EXPECT_EQ(completeurl(QStringLiteral("ebay.")), QStringLiteral("ebay."));
    EXPECT_EQ(completeurl(QStringLiteral(" SHOWTROUBLE")), QStringLiteral("www. SHOWTROUBLE.com"));
    const struct {
        const char* typed;
        bool item;
    } cases[] = {{"1000000", false}, {"1000000.5", true}, {"1000001", true}, {"  5000000abc", true},
                 {"999999", false},  {"-2000000", false}, {"abc", false},    {"12345678901234567890", true}};
    for (const auto& c : cases)
        EXPECT_EQ(typeditemnumber(QString::fromLatin1(c.typed)), c.item) << c.typed;
}

TEST(BrowserPaneServices, TheTimeLeftOfAnAuction)
{
    const QString end = QStringLiteral("Mar-10-2025 12:00:00");
    const struct {
        const char* clock;
        const char* text;
    } cases[] = {
        {"Mar-09-2025 10:58:59", "Ends in 1 Days 1 Hours 1 Minutes"},
        {"Mar-10-2025 12:00:00", "Ends in 0 Days 0 Hours 0 Minutes"},
        {"Mar-10-2025 12:10:00", "Ended 0 Days 0 Hours 10 Minutes Ago"},
        {"Mar-10-2025 12:10:59", "Ended 0 Days 0 Hours 10 Minutes Ago"},
        {"Mar-11-2025 12:00:00", "Ended 1 Days 0 Hours 0 Minutes Ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timelefttext(QString::fromLatin1(c.clock), end), QString::fromLatin1(c.text)) << c.clock;
    EXPECT_EQ(timelefttext(QStringLiteral("Mar-10-2025 12:00:00"), QString()), QString());
    EXPECT_EQ(timelefttext(QStringLiteral("Mar-10-2025 12:00:00"), QStringLiteral("soon")), QString());

    // Of a row of the record grid, against the eBay clock.
    Grid& grid = fromgrid();
    setfromgridheaders();
    grid.setRows(2);
    grid.setText(1, col::AuctionEnd, end);
    webg().ebayclock = QStringLiteral("Mar-10-2025 11:50:00");
    EXPECT_EQ(gettimeleft(1), QStringLiteral("Ends in 0 Days 0 Hours 10 Minutes"));
}

TEST_F(BrowserPaneWindow, EachViewShowsTheStartPageOnlyWhereThePaneShows)
{
    // The toolbar's browser buttons follow the pane.
    const auto backEnabled = [] { return windowstate().toolbar.isEnabled(commandkeys::Back); };
    // A pane that has shown nothing yet stays empty in the grid view.
    auto fresh = [&] {
        window.reset(); // the window empties the hooks when it goes
        navigated.clear();
        window = std::make_unique<mainform>();
        follow();
    };
    fresh();
    windowstate().toolbar.setEnabled(commandkeys::Back, true);
    g().viewmode = QStringLiteral("GRID");
    setviewmode();
    EXPECT_FALSE(browser().isVisibleTo(window.get()));
    EXPECT_TRUE(navigated.isEmpty());
    EXPECT_FALSE(backEnabled());

    // Without an eBay user ID the split view starts on the help page, with one on the news page.
    g().viewmode = QStringLiteral("SPLIT");
    ASSERT_TRUE(loads([] { setviewmode(); }));
    EXPECT_TRUE(backEnabled());
    ASSERT_EQ(navigated.size(), 1);
    EXPECT_EQ(navigated.front(), QUrl(sim->baseUrl() + QStringLiteral("/Help/help.htm")));
    EXPECT_EQ(browser().LocationName(), QStringLiteral("Brindlemark Help"));

    fresh();
    settings().ebayuserid = QStringLiteral("testseller");
    g().viewmode = QStringLiteral("BROWSER");
    ASSERT_TRUE(loads([] { setviewmode(); }));
    ASSERT_EQ(navigated.size(), 1);
    EXPECT_EQ(navigated.front(), QUrl(sim->baseUrl() + QStringLiteral("/news.htm")));
    EXPECT_EQ(browser().LocationName(), QStringLiteral("Brindlemark News"));
    // A pane with a page keeps it when the view changes.
    g().viewmode = QStringLiteral("SPLIT");
    setviewmode();
    EXPECT_EQ(navigated.size(), 1);
}

// The help page a seller without a user ID starts on says to enter one and choose Refresh Data: the
// first refresh, which reads the seller's data, ends with the seller's start page (the news) in the
// pane. A help page the seller opens later stays through the next refresh.
TEST_F(BrowserPaneWindow, TheHelpStartPageGivesWayToTheNewsOnceTheFirstRefreshHasTheSellersData)
{
    // The first start of a new seller: the window as the program starts it.
    window.reset();
    setDesktopFolderForTests(test::dataHome() + QStringLiteral("/Desktop"));
    const auto desktopBack = qScopeGuard([] { setDesktopFolderForTests(QString()); });
    window = std::make_unique<mainform>();
    follow();
    {
        ScriptedDialogHost host;
        host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
        ASSERT_TRUE(loads([this] { ASSERT_TRUE(window->Form_Load()); }));
    }
    window->resize(1100, 750);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_EQ(browser().LocationName(), QStringLiteral("Brindlemark Help"));

    // What the seller types and applies in the windows the first refresh opens; the demo's sales lie
    // before the test's clock.
    useDemoSeller();
    sim->loadScenario(QStringLiteral("demo"));
    settings().refreshprefsset = true;
    settings().defaultsset = true;
    const auto refresh = [this] {
        ScriptedDialogHost host; // a box fails the test
        window->commandsBinder().toolbarAction(commandkeys::RefreshData)->trigger();
        ASSERT_TRUE(test::waitFor([] { return g().inetdone; }, 60000));
    };
    refresh();
    ASSERT_GT(fromgrid().Rows(), 1) << "the seller's data is there: " << windowstate().status.text().toStdString();
    const QString news = sim->baseUrl() + QStringLiteral("/news.htm");
    EXPECT_TRUE(test::waitFor([&] { return browser().LocationURL() == news && !browser().Busy(); }, 20000))
        << browser().LocationURL().toStdString();
    EXPECT_EQ(browser().LocationName(), QStringLiteral("Brindlemark News"));

    const QString help = sim->baseUrl() + QStringLiteral("/Help/help.htm");
    ASSERT_TRUE(loads([&] { navigatebrowser(help); }));
    refresh();
    EXPECT_EQ(browser().LocationURL(), help);
}

TEST_F(BrowserPaneWindow, ShowBrowserOpensTheSelectedBookmarkInTheBrowserView)
{
    const QString address = ebay(QStringLiteral("/itm?item=")) + anItem();
    windowstate().tree.addNode({}, QStringLiteral("Bookmarks"), QStringLiteral("Bookmarks"));
    windowstate().tree.addNode(QStringLiteral("Bookmarks"), address, QStringLiteral("An item"));
    windowstate().tree.select(address);
    showbrowser();
    EXPECT_EQ(g().viewmode, QStringLiteral("BROWSER"));
    EXPECT_EQ(navigated.back(), QUrl(address));
    EXPECT_TRUE(test::waitFor([&] { return browserlocation() == address; }, 20000));
    EXPECT_TRUE(test::waitFor([&] { return browsertitle().contains(anItem()); }, 20000));
    const TwipsRect pane = area().layout().webbrowserRect();
    EXPECT_EQ(pane.height, area().layout().treeviewRect().height);
}

// Relisting with changes hands eBay's relist form to the pane (through the main window's hook) while a
// status folder is selected: the form is the page shown, not the folder's node.
TEST_F(BrowserPaneWindow, ShowBrowserWithAnAddressOpensThatAddress)
{
    const QString address = ebay(QStringLiteral("/itm?item=")) + anItem();
    windowstate().tree.addNode({}, QStringLiteral("ST-Current & Recent"), QStringLiteral("Current & Recent"));
    windowstate().tree.select(QStringLiteral("ST-Current & Recent"));
    showbrowser(address);
    EXPECT_EQ(g().viewmode, QStringLiteral("BROWSER"));
    ASSERT_FALSE(navigated.empty());
    EXPECT_EQ(navigated.back(), QUrl(address));
    EXPECT_TRUE(test::waitFor([&] { return browserlocation() == address; }, 20000));
}

TEST_F(BrowserPaneWindow, APageTheDesktopCannotOpenShowsInThePaneAndAnyOtherFileIsToldInABox)
{
    setUrlOpener([](const QUrl&) { return false; });
    const QString help = ebay(QStringLiteral("/itm?item=")) + anItem();
    const QString invoice = QDir(test::dataHome()).filePath(QStringLiteral("Invoice 12.htm"));
    const QString csv = QDir(test::dataHome()).filePath(QStringLiteral("sales.csv"));
    for (const QString& path : {invoice, csv}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><body>Invoice</body></html>");
    }
    g().viewmode = QStringLiteral("GRID");
    setviewmode();
    ScriptedDialogHost host; // a box for either page fails the test
    shellx(help, QStringLiteral("open"));
    EXPECT_EQ(g().viewmode, QStringLiteral("BROWSER"));
    EXPECT_TRUE(browser().isVisible());
    ASSERT_FALSE(navigated.empty());
    EXPECT_EQ(navigated.back(), QUrl(help));
    shellx(invoice, QStringLiteral("open"));
    EXPECT_EQ(navigated.back(), QUrl::fromLocalFile(invoice));
    EXPECT_TRUE(host.log().empty());

    // A file that is no page stays out of the pane; the seller is told which and where it is.
    const qsizetype before = navigated.size();
    host.expectMessage("Could Not Open File", containing(QStringLiteral("\"sales.csv\"")), MsgResult::Ok);
    shellx(csv, QStringLiteral("open"));
    EXPECT_EQ(navigated.size(), before);
    EXPECT_EQ(host.pending(), 0);

    // Without the main window there is no pane: the page is told in a box.
    window.reset();
    host.expectMessage("Could Not Open Page", containing(help), MsgResult::Ok);
    shellx(help, QStringLiteral("open"));
    EXPECT_EQ(host.pending(), 0);
}

// A text file shows as the text it holds: markup in it (a buyer's address, a subject the seller typed)
// is neither run nor rendered, and its UTF-8 reads as written.
TEST_F(BrowserPaneWindow, ATextFileShowsInThePaneAsItsTextNotAsAPage)
{
    setUrlOpener([](const QUrl&) { return false; });
    setBrowserAddressFilter([](const QUrl& url) { return url.isLocalFile(); });
    const QString path = QDir(test::dataHome()).filePath(QStringLiteral("Mailing_List.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<b>bold</b>@example.com\r\nJ\u00fcrgen M\u00fcller <script>document.title='ran'</script>\r\n").toUtf8());
    }
    ScriptedDialogHost host; // a box fails the test
    shellx(path, QStringLiteral("open"));
    const QString address = QUrl::fromLocalFile(path).toString();
    ASSERT_TRUE(test::waitFor([&] { return browser().LocationURL() == address && !browser().Busy(); }, 20000))
        << browser().LocationURL().toStdString();
    const QString text = browser().runScript(QStringLiteral("document.body.innerText")).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("<b>bold</b>@example.com"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("J\u00fcrgen M\u00fcller <script>"))) << text.toStdString();
    EXPECT_NE(browser().LocationName(), QStringLiteral("ran"));
    EXPECT_TRUE(host.log().empty());
}

// ---- tip of the day ----

TEST_F(BrowserPaneWindow, TheTipOfTheDayStepsToTheNextTipAndBackToTheFirstAfterTheLast)
{
    const struct {
        int shownLast;
        const char* maxtip;
        int shown;
    } cases[] = {{24, "25", 25}, {25, "25", 1}, {3, "many", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownLast);
        installTable(QStringLiteral("key\tcol1\nmaxtip\t%1\t\t\t\t\n").arg(QLatin1String(c.maxtip)));
        settings().tipnumber = static_cast<std::int16_t>(c.shownLast);
        settings().tod = true;
        showtipoftheday();
        tipform* tip = area().tipWindow();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(settings().tipnumber, c.shown);
        EXPECT_EQ(tip->windowTitle(), QStringLiteral("Tip of the Day"));
        EXPECT_TRUE(tip->isVisible());
        const QString page = sim->baseUrl() + QStringLiteral("/Tips/dyn%1.htm").arg(c.shown);
        EXPECT_TRUE(test::waitFor([&] { return tip->browser().LocationURL() == page; }, 20000))
            << tip->browser().LocationURL().toStdString();
        tip->close();
        QTest::qWait(0);
        EXPECT_TRUE(settings().tod);
    }
    EXPECT_EQ(nexttipnumber(120, 120), 1);
    EXPECT_EQ(nexttipnumber(0, 0), 1);
}

TEST_F(BrowserPaneWindow, TheTipOfTheDayOpensOverTheMainWindowAndEscapeClosesIt)
{
    installTable(QStringLiteral("key\tcol1\nmaxtip\t25\t\t\t\t\n"));
    settings().tod = true;
    window->setGeometry(40, 40, 700, 500);
    showtipoftheday();
    QPointer<tipform> tip = area().tipWindow();
    ASSERT_FALSE(tip.isNull());
    EXPECT_TRUE(window->geometry().contains(tip->geometry())) << "over the main window";
    EXPECT_LE((tip->geometry().center() - window->geometry().center()).manhattanLength(), 2);
    // The tip is the window in front; Escape is pressed while the focus is on its page.
    ASSERT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == tip.data(); }, 5000));
    tip->browser().setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitFor([&] { return tip.isNull(); }, 5000)) << "Escape closed the tip";
    EXPECT_TRUE(settings().tod) << "the check box was not ticked";
}

TEST_F(BrowserPaneWindow, TickingDoNotShowAndClosingTakesTheTickOffTheMenuItem)
{
    installTable(QStringLiteral("key\tcol1\nmaxtip\t25\t\t\t\t\n"));
    settings().tod = false;
    showtipoftheday();
    EXPECT_EQ(area().tipWindow(), nullptr);

    settings().tod = true;
    showtipoftheday();
    tipform* tip = area().tipWindow();
    ASSERT_NE(tip, nullptr);
    // The window's parts: the browser above the status bar, the check box on it.
    const QRect check = tip->check().geometry();
    EXPECT_EQ(check.left(), twipsToPixels(Twips(200)));
    EXPECT_EQ(check.top(), twipsToPixels(Twips(50)));
    tip->check().setChecked(true);
    tip->close();
    EXPECT_FALSE(settings().tod);
}

TEST_F(BrowserPaneWindow, WithoutATableAndWithoutTheVendorTheTipIsSkippedAndTheProgramGoesOn)
{
    setSiteAddressesForTests(WebSites{QStringLiteral("http://127.0.0.1:9"), sim->siteUrl(sim::Site::Ebay),
                                      sim->siteUrl(sim::Site::PayPal), sim->siteUrl(sim::Site::Postal),
                                      sim->siteUrl(sim::Site::Ups)});
    settings().tod = true;
    showtipoftheday();
    EXPECT_EQ(area().tipWindow(), nullptr);
    EXPECT_EQ(windowstate().status.text(),
              QStringLiteral("Tip of the Day skipped: the eBay variables table could not be downloaded"));
    EXPECT_FALSE(webg().programending);
    EXPECT_FALSE(QFile::exists(ebayvarsPath()));

    // With the vendor back, the table is fetched and the tip shows.
    setSiteAddressesForTests(WebSites{sim->baseUrl(), sim->siteUrl(sim::Site::Ebay), sim->siteUrl(sim::Site::PayPal),
                                      sim->siteUrl(sim::Site::Postal), sim->siteUrl(sim::Site::Ups)});
    showtipoftheday();
    EXPECT_TRUE(QFile::exists(ebayvarsPath()));
    ASSERT_NE(area().tipWindow(), nullptr);
    area().tipWindow()->close();
}

// ---- wallpaper ----

class Wallpaper : public BrowserPaneWindow
{
protected:
    void SetUp() override
    {
        BrowserPaneWindow::SetUp();
        windowstate().menus.declare(QStringLiteral("nowallp"));
        g().viewmode = QStringLiteral("GRID");
        setviewmode();
        picture = test::dataHome() + QStringLiteral("/picture.bmp");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(200, 20, 20));
        ASSERT_TRUE(image.save(picture));
        g().configloaded = true;
    }
    QColor pixel(const QPoint& at)
    {
        QWidget* viewport = area().fromgridView().viewport();
        return viewport->grab().toImage().pixelColor(at);
    }
    QPoint centre() { return area().fromgridView().viewport()->rect().center(); }
    bool noWallpaperTicked() { return windowstate().menus.isChecked(QStringLiteral("nowallp")); }

    // Whether config.cfg as written holds the text.
    static bool savedWith(const QString& text)
    {
        QFile file(configfilepath());
        return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
    }

    QString picture;
};

TEST_F(Wallpaper, ThePictureIsCentredOrTiledBehindTheGrid)
{
    const QColor red(200, 20, 20);
    settings().wallpaperpath = picture;
    settings().wallpapercentered = true;
    applywallpaper();
    EXPECT_FALSE(noWallpaperTicked());
    EXPECT_EQ(pixel(centre()), red);
    const QPoint corner = area().fromgridView().viewport()->rect().bottomRight() - QPoint(2, 2);
    EXPECT_NE(pixel(corner), red);

    settings().wallpapercentered = false;
    applywallpaper();
    EXPECT_EQ(pixel(corner), red);
    EXPECT_EQ(pixel(centre()), red);
}

TEST_F(Wallpaper, AMissingFileOrOneThatIsNoPictureLeavesNoWallpaper)
{
    settings().wallpaperpath = test::dataHome() + QStringLiteral("/gone.bmp");
    applywallpaper();
    EXPECT_TRUE(settings().wallpaperpath.isEmpty());
    EXPECT_TRUE(noWallpaperTicked());
    EXPECT_FALSE(area().hasWallpaper());

    const QString notPicture = test::dataHome() + QStringLiteral("/notes.bmp");
    QFile file(notPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no picture here");
    file.close();
    settings().wallpaperpath = notPicture;
    settings().wallpapercentered = true;
    applywallpaper();
    EXPECT_TRUE(settings().wallpaperpath.isEmpty());
    EXPECT_FALSE(settings().wallpapercentered);
    EXPECT_TRUE(noWallpaperTicked());
    EXPECT_TRUE(QFile::exists(configfilepath()));

    // Toggling "Centered" with no wallpaper leaves "No WallPaper" ticked.
    settings().wallpapercentered = true;
    applywallpaper();
    EXPECT_TRUE(noWallpaperTicked());
}

TEST_F(Wallpaper, APictureChosenIsSavedAndCancelChangesNothing)
{
    {
        ScriptedDialogHost host;
        host.expectOpenFile(picture);
        choosewallpaper();
    }
    EXPECT_EQ(settings().wallpaperpath, picture);
    EXPECT_TRUE(area().hasWallpaper());
    EXPECT_TRUE(savedWith(picture));
    {
        ScriptedDialogHost host;
        host.expectOpenFile(QString());
        choosewallpaper();
    }
    EXPECT_EQ(settings().wallpaperpath, picture);
    EXPECT_TRUE(area().hasWallpaper());
    EXPECT_FALSE(noWallpaperTicked());
    EXPECT_TRUE(savedWith(picture));
}

// ---- the feedback popup ----

class FeedbackPopup : public BrowserPaneWindow
{
protected:
    void SetUp() override
    {
        BrowserPaneWindow::SetUp();
        QDir().mkpath(g().apppath + QStringLiteral("/Feedback"));
        RecordFile file(g().apppath + QStringLiteral("/Feedback/bu.dat"), 140);
        put(file, "buyer1", "110012345678", "Slow to pay");
        put(file, "buyer1", "110012345678", "Great buyer, fast payment");
        put(file, "buyer2", "110012345678", "Someone else");
        setfromgridheaders();
        Grid& grid = fromgrid();
        grid.setRows(3);
        grid.setText(1, col::UserID, QStringLiteral("buyer1"));
        grid.setText(1, col::ItemNumber, QStringLiteral("110012345678"));
        grid.setText(2, col::UserID, QStringLiteral("Buyer1"));
        grid.setText(2, col::ItemNumber, QStringLiteral("110012345678"));
    }
    static void put(RecordFile& file, const char* user, const char* item, const char* comment)
    {
        QByteArray record;
        // The program keeps the start of a user ID that its field holds.
        writeTextField(record, 0, 40, textFieldPrefix(QString::fromLatin1(user), 40));
        writeTextField(record, 40, 20, QString::fromLatin1(item));
        writeTextField(record, 60, 80, QString::fromLatin1(comment));
        file.put(file.count() + 1, record);
    }
};

TEST_F(FeedbackPopup, TheNewestCommentOfTheBuyerForTheItemIsShown)
{
    {
        ScriptedDialogHost host;
        host.expectMessage("Feedback Received", "buyer1 says : Great buyer, fast payment", MsgResult::Ok);
        showfeedbackreceived(1);
    }
    // Letter case counts; another item or a buyer without a file gets nothing.
    showfeedbackreceived(2);
    EXPECT_EQ(feedbackreceivedtext(QStringLiteral("buyer1"), QStringLiteral("110099999999")), std::nullopt);
    EXPECT_EQ(feedbackreceivedtext(QStringLiteral("zed"), QStringLiteral("110012345678")), std::nullopt);
}

TEST_F(FeedbackPopup, ABuyerWhoseUserIdIsLongerThanItsFieldIsFoundByTheFieldAsStored)
{
    // eBay user IDs run to 64 characters; the record keeps the first 40, and so does the search.
    const QString longId = QStringLiteral("a_buyer_whose_user_id_runs_well_past_its_field");
    ASSERT_GT(longId.size(), 40);
    RecordFile file(g().apppath + QStringLiteral("/Feedback/") + safefilename(longId).left(2) + QStringLiteral(".dat"),
                    140);
    put(file, longId.toLatin1().constData(), "110077777777", "Paid at once");
    EXPECT_EQ(feedbackreceivedtext(longId, QStringLiteral("110077777777")),
              longId.left(40) + QStringLiteral(" says : Paid at once"));
}

TEST_F(FeedbackPopup, ACommentStoredByTheEarlierVersionInEightBitTextReadsAsWritten)
{
    // The first version wrote a character a byte in the Windows code page, as this one does where the
    // code page has the letters; the versions between wrote UTF-8.
    RecordFile file(g().apppath + QStringLiteral("/Feedback/bu.dat"), 140);
    QByteArray older = QByteArray("buyer3").leftJustified(40, ' ') + QByteArray("110055555555").leftJustified(20, ' ')
                       + QByteArray("Tr\xE8s bien \x96 merci").leftJustified(80, ' ');
    file.put(file.count() + 1, older);
    const QByteArray between = QByteArray("buyer4").leftJustified(40, ' ') + QByteArray("110055555555").leftJustified(20, ' ')
                               + QStringLiteral("Tr\u00e8s bien \u2013 merci").toUtf8().leftJustified(80, ' ');
    file.put(file.count() + 1, between);

    EXPECT_EQ(feedbackreceivedtext(QStringLiteral("buyer3"), QStringLiteral("110055555555")),
              QStringLiteral("buyer3 says : Tr\u00e8s bien \u2013 merci"));
    EXPECT_EQ(feedbackreceivedtext(QStringLiteral("buyer4"), QStringLiteral("110055555555")),
              QStringLiteral("buyer4 says : Tr\u00e8s bien \u2013 merci"));
}

} // namespace
} // namespace bm::browserpane_test

namespace bm::browserpane_test {
namespace {

TEST_F(BrowserPaneWindow, ClosingTheMainWindowClosesTheTipOfTheDay)
{
    installTable(QStringLiteral("key\tcol1\nmaxtip\t25\t\t\t\t\n"));
    settings().tod = true;
    showtipoftheday();
    QPointer<tipform> tip = area().tipWindow();
    ASSERT_FALSE(tip.isNull());
    int cancel = 0;
    makefolders();
    g().configloaded = false;
    ScriptedDialogHost host;
    host.expectMessage("Confirm Backup Data", test::containing(QStringLiteral("Overwriting Existing Backup")), MsgResult::No);
    window->Form_Unload(cancel);
    EXPECT_EQ(cancel, 0);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_TRUE(test::waitFor([&] { return tip.isNull() || !tip->isVisible(); }, 5000));
}

} // namespace
} // namespace bm::browserpane_test
