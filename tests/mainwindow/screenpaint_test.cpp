/*
 * Walks real mouse and keyboard input through the program's windows on an X display and checks
 * that the screen shows each one as it paints itself. A test prepares records and settings, then
 * hands play() a list of steps and an action that opens the first window. The Seller finds each
 * step's window, waits until it is painted, and runs the step's act, whose input brings up the
 * window of the next step. The steps must therefore stand in the order in which the program opens
 * its windows. Several finders return null while a box or menu covers their window, which holds
 * the step back until it is clear.
 */
#include "mainwindow/screenkit.h"

#include "buyers/ui/feedbackforms.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "fees/reportperiod.h"
#include "fees/ui/salesform.h"
#include "platform/tablefile.h"
#include "sim/server.h"
#include "web/ebayvars.h"
#include "web/siteaddresses.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

namespace bm::screenpaint_test {
namespace {

using namespace screen;

// The popup menu open now when it holds an item with the given text.
QWidget* openMenuHolding(const QString& text)
{
    // The cast gives null when no popup is open or when the popup is not a QMenu, such as a combo
    // box's list; the loop then runs over an empty list. Texts are compared as stored, with the
    // mnemonic ampersand.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    for (QAction* action : menu ? menu->actions() : QList<QAction*>())
        if (action->text() == text)
            return menu;
    // Null keeps the step waiting. popup() takes whatever popup is active, so the step of a
    // submenu needs this finder to tell it from the menu it opens from.
    return nullptr;
}

// The first invoice is carried through payment to a number, and the second stops at an amount that
// is not one. An ASSERT that fails inside an act ends only that act: the walk goes on, and the
// next step fails after a minute if its window does not appear.
TEST_F(WindowsOnScreen, TheBoxesAndTheStatusListOfTheInvoiceWindowPaintWhenTheyOpen)
{
    // Two buyers, one sale each, invoiced in one run with the window waiting on each in turn.
    settings().showinvoicemodal = 0;
    Grid& grid = fromgrid();
    ASSERT_TRUE(twoSalesOfTwoBuyers());
    // The helper sets three rows: row 0 for the column keys, then one sale for ann and one for
    // bob. Both are selected so that one run has a second invoice for Next to reach.
    grid.setSelectedRows({1, 2});

    // The click goes 6 pixels in from the right edge, onto the arrow, which opens the list whether
    // or not the combo box can be edited.
    const auto openStatusList = [](QWidget& invoice) {
        auto* status = invoice.findChild<QComboBox*>(QStringLiteral("Combo3"));
        ASSERT_NE(status, nullptr);
        clickOn(*status, QPoint(status->width() - 6, status->height() / 2));
    };
    // The popup is the combo box's container, so the view is looked up inside it. visualRect()
    // answers in viewport coordinates, and the click is mapped through the viewport to match.
    const auto pickPaymentReceived = [](QWidget& list) {
        auto* view = list.findChild<QAbstractItemView*>();
        ASSERT_NE(view, nullptr);
        // The search starts at the first row and stops after one hit, so the size is 0 or 1. It
        // shows that the entry exists, not that it is unique.
        const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                           QStringLiteral("Payment Received"), 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        clickOn(*view->viewport(), view->visualRect(found.first()).center());
    };
    // Ctrl+A selects whatever amount the box already shows, so that "abc" replaces it instead of
    // being added to it.
    const auto typeNoAmount = [](QWidget& box) {
        auto* amount = box.findChild<QLineEdit*>(QStringLiteral("Text1"));
        ASSERT_NE(amount, nullptr);
        clickOn(*amount);
        pressKey(QStringLiteral("ctrl+a"));
        typeKeys(QStringLiteral("abc"));
        pressOk(box);
    };
    play(
        {
            {QStringLiteral("Invoice # <none>"), [] { return invoiceTitled(QStringLiteral("Invoice # <none>")); },
             openStatusList},
            popup(QStringLiteral("its status list"), pickPaymentReceived),
            modal(QStringLiteral("Payment Received"), pressOk),       // "Enter Amount Paid"
            modal(QStringLiteral("Paid Via"), pressOk),               // "Select Payment Method"
            modal(QStringLiteral("Invoice Number Setup"), pressOk),   // "Enter Starting Invoice #"
            {QStringLiteral("Invoice # 1000"), [] { return invoiceTitled(QStringLiteral("Invoice # 1000")); },
             [](QWidget& invoice) { clickToolButton(invoice, "Send Email"); }},
            // No mail route yet: the mail settings, whose fields the seller must fill in.
            modal(QStringLiteral("Email Setup"), [](QWidget&) { pressKey(QStringLiteral("Escape")); }),
            {QStringLiteral("Invoice # 1000 again"), [] { return invoiceTitled(QStringLiteral("Invoice # 1000")); },
             [](QWidget& invoice) { clickToolButton(invoice, "Next"); }},
            {QStringLiteral("the next Invoice # <none>"), [] { return invoiceTitled(QStringLiteral("Invoice # <none>")); },
             openStatusList},
            popup(QStringLiteral("its status list"), pickPaymentReceived),
            modal(QStringLiteral("Payment Received"), typeNoAmount),
            modal(QStringLiteral("Not an Amount"), [](QWidget& box) { pressMessageButton(box, QMessageBox::Ok); }),
        },
        [this] {
            // The button is found through its command, not its position. If an assertion fails
            // here, play() still waits for the first step to time out.
            auto* bar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
            ASSERT_NE(bar, nullptr);
            QWidget* invoice = bar->widgetForAction(window->commandsBinder().toolbarAction(commandkeys::Invoice));
            ASSERT_NE(invoice, nullptr);
            clickOn(*invoice);
        });
}

// The poster is opened by a click on its tree node, given a regular auction, and then asked
// through the Dupe button's menu to convert it. The question is answered Yes, and the Seller
// closes the poster afterwards.
TEST_F(WindowsOnScreen, TheAuctionTypeBoxTheDuplicateMenuAndItsQuestionPaintOverThePoster)
{
    auto& tree = test::control<QTreeWidget>(*window, "treeview");
    const QList<QTreeWidgetItem*> found =
        tree.findItems(QStringLiteral("Create / Post Auction"), Qt::MatchExactly | Qt::MatchRecursive);
    // This guards found[0] and makes sure that the label names one node only.
    ASSERT_EQ(found.size(), 1);
    QTreeWidgetItem* node = found[0];
    // The node must have a parent, and it has no rectangle on screen while that branch is
    // collapsed. Expanding comes before scrolling for the same reason.
    tree.expandItem(node->parent());
    tree.scrollToItem(node);
    // The branch is laid out once the loop has run: its node then stands where the click goes.
    ASSERT_TRUE(test::waitFor([&] { return tree.viewport()->rect().contains(tree.visualItemRect(node)); }, 5000));
    // The title must match exactly, with its two blanks. Seller::letOneGo compares the same text
    // to close this window instead of pressing its Command1. While a modal box is open over the
    // poster, that box is the active one and this returns null.
    const auto posterWaits = [] {
        QWidget* poster = QApplication::activeModalWidget();
        return poster && poster->windowTitle() == QLatin1String("Brindlemark  Poster") ? poster : nullptr;
    };
    // The poster is also the active window before its auction is ready. Waiting for Dupe to be
    // enabled keeps the click from landing on a dead button.
    const auto dupeReady = [posterWaits]() -> QWidget* {
        QWidget* poster = posterWaits();
        auto* dupe = poster ? poster->findChild<QAction*>(QStringLiteral("Dupe")) : nullptr;
        return dupe && dupe->isEnabled() ? poster : nullptr;
    };
    const auto convertToFixedPrice = [](QWidget& list) { chooseMenuItem(list, QStringLiteral("Convert to Fixed Price Item")); };
    // The extra true for Dupe moves the click to 5 pixels from the button's right edge, onto the
    // menu arrow. Without it the click lands a third of the way in and presses the button itself.
    play(
        {
            {QStringLiteral("the poster"), posterWaits, [](QWidget& poster) { clickToolButton(poster, "CreateAuction"); }},
            modal(QStringLiteral("Auction Type"), pressOk),
            {QStringLiteral("the poster with a regular auction"), dupeReady,
             [](QWidget& poster) { clickToolButton(poster, "Dupe", true); }},
            popup(QStringLiteral("the Duplicate menu"), convertToFixedPrice),
            modal(QStringLiteral("Confirm Convert to Fixed Price"),
                  [](QWidget& box) { pressMessageButton(box, QMessageBox::Yes); }),
        },
        [&tree, node] { clickOn(*tree.viewport(), tree.visualItemRect(node).center()); });
}

// The PayPal payment processor opened with its key over the records, its Setup menu and the question
// of a download, each opened with the X server's own mouse.
TEST_F(WindowsOnScreen, TheSetupMenuAndTheQuestionOfThePayPalProcessorPaintOverIt)
{
    // The account is filled in before F11 is pressed, as the walk has no step for any other window
    // ahead of the processor.
    settings().paypalemail = QStringLiteral("seller@example.com");
    settings().paypalpassword = QStringLiteral("secret");
    // The Setup menu opens over the same modal window, which stays the active modal while the menu
    // is up. Without the popup check, the step after the menu could match too early.
    const auto processorWaits = [] {
        QWidget* processor = QApplication::activeModalWidget();
        return processor && processor->windowTitle() == QLatin1String("PayPal Payment Processor")
                       && !QApplication::activePopupWidget()
                   ? processor
                   : nullptr;
    };
    // The menu is found by its object name, and its menuAction() is the entry that stands for it
    // on the bar. actionGeometry() needs that entry, not the menu.
    const auto openSetup = [](QWidget& processor) {
        auto* bar = processor.findChild<QMenuBar*>(QStringLiteral("menubar"));
        auto* setup = processor.findChild<QMenu*>(QStringLiteral("smain"));
        ASSERT_TRUE(bar && setup);
        clickOn(*bar, bar->actionGeometry(setup->menuAction()).center());
    };
    const auto chooseNoFilter = [](QWidget& list) { chooseMenuItem(list, QStringLiteral("Do Not Filter Buyer's Address")); };
    // The download question is answered No, so the walk ends with the processor closed by its own
    // button and no payments requested.
    play(
        {
            {QStringLiteral("the processor"), processorWaits, openSetup},
            popup(QStringLiteral("the Setup menu"), chooseNoFilter),
            {QStringLiteral("the processor after its menu"), processorWaits,
             [](QWidget& processor) { clickToolButton(processor, "Download"); }},
            modal(QStringLiteral("Confirm Download Payments"), [](QWidget& box) { pressMessageButton(box, QMessageBox::No); }),
            {QStringLiteral("the processor after its question"), processorWaits,
             [](QWidget& processor) { clickToolButton(processor, "Close"); }},
        },
        [] { pressKey(QStringLiteral("F11")); });
    // The screen reading shows only that the menu was painted. This shows that the click on its
    // item took effect.
    EXPECT_EQ(settings().pppnofilter, 1);
}

// The feedback selector opened from the Edit menu, and the Feedback Data window that File > Retrieve
// Feedback > Retrieve Feedback Received opens after its question, against the simulator's demo seller.
TEST_F(WindowsOnScreen, TheFeedbackSelectorAndTheFeedbackDataWindowPaintOverTheMainWindow)
{
    sim::Server site;
    ASSERT_TRUE(site.start());
    site.loadScenario(QStringLiteral("demo"));
    // The addresses are taken from the simulator once it has started, and the program's sites are
    // pointed at it before the walk begins.
    setSiteAddressesForTests(WebSites{site.baseUrl(), site.siteUrl(sim::Site::Ebay), site.siteUrl(sim::Site::PayPal),
                                      site.siteUrl(sim::Site::Postal), site.siteUrl(sim::Site::Ups)});
    // The file must be written before loadebayvars() is called, so that the simulator's variables
    // are the ones loaded.
    writeFileAtomically(ebayvarsPath(), site.ebayvarsBytes());
    loadebayvars();
    settings().ebayuserid = site.state().sellerid;
    // One sale of camera_doc serves both halves of the walk: it is the selected record for the
    // feedback selector, and its row is checked at the end for the downloaded result.
    Grid& grid = fromgrid();
    grid.setRows(2);
    grid.setText(1, QStringLiteral("Key"), QStringLiteral("1"));
    grid.setText(1, QStringLiteral("UserID"), QStringLiteral("camera_doc"));
    grid.setText(1, QStringLiteral("Item #"), QStringLiteral("110245770201"));
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    grid.setSelectedRows({1});

    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // The returned act ignores the window it is given, so it can serve as a step's act and also be
    // called directly to begin the walk. text() returns a copy, so removing the ampersand leaves
    // the menu as it is.
    const auto openMenu = [bar](const char* title) {
        return [bar, title](QWidget&) {
            for (QAction* menu : bar->actions()) {
                if (menu->text().remove(QLatin1Char('&')) == QLatin1String(title))
                    return clickOn(*bar, bar->actionGeometry(menu).center());
            }
            ADD_FAILURE() << "no menu " << title;
        };
    };
    // The main window stays visible under every box and menu, so visibility alone would let the
    // step click while one is still open.
    const auto mainWindowAlone = [this]() -> QWidget* {
        return QApplication::activeModalWidget() || QApplication::activePopupWidget() ? nullptr : window.get();
    };
    play(
        {
            popup(QStringLiteral("the Edit menu"),
                  [](QWidget& list) { chooseMenuItem(list, QStringLiteral("&Leave Feedback for Selected Item(s)")); }),
            modal(QStringLiteral("Feedback Selector"),
                  [](QWidget& selector) {
                      // The selector is only shown and dismissed here; the next step waits until
                      // it is gone.
                      auto* cancel = selector.findChild<QPushButton*>(QStringLiteral("Command3"));
                      ASSERT_NE(cancel, nullptr);
                      clickOn(*cancel);
                  }),
            {QStringLiteral("the main window again"), mainWindowAlone, openMenu("File")},
            popup(QStringLiteral("the File menu"), [](QWidget& list) { chooseMenuItem(list, QStringLiteral("Retrieve &Feedback")); }),
            {QStringLiteral("the Retrieve Feedback menu"),
             [] { return openMenuHolding(QStringLiteral("Retrieve Feedback &Received")); },
             [](QWidget& list) { chooseMenuItem(list, QStringLiteral("Retrieve Feedback &Received")); }},
            modal(QStringLiteral("Confirm Download Feedback"), [](QWidget& box) { pressMessageButton(box, QMessageBox::Yes); }),
            {QStringLiteral("the Feedback Data window"),
             [] {
                 // The window is up while the feedback is still loading, so the step also waits
                 // for the status "Done". feedbackformloaded() is asked first, so that
                 // getfeedbackform() is reached only with a loaded form. The step has no act
                 // because seeing the window painted is its whole purpose.
                 QWidget* data = visibleWindowTitled(QStringLiteral("Feedback Received"));
                 return data && feedbackformloaded() && getfeedbackform().status() == QLatin1String("Done") ? data : nullptr;
             },
             {}},
        },
        [&] { openMenu("Edit")(*window); });
    // The set-up gives the record no FRS value, so a 3 here means that the download reached the
    // record as well as the window.
    EXPECT_EQ(grid.text(1, u"FRS"), QStringLiteral("3"));
    // The form goes first, then the simulator's addresses, and the server stops last, so that
    // nothing still refers to it when it ends.
    unloadfeedbackform();
    setSiteAddressesForTests(WebSites{});
    site.stop();
}

// A feedback page that cannot be reached fails at once, before the window manager has made the
// Feedback Data window active: its box, once answered, leaves that window over the main window, and
// so does a second run with the window left open and buried under the main window.
TEST_F(WindowsOnScreen, AFeedbackPageThatFailsAtOnceLeavesTheFeedbackDataWindowOverTheMainWindow)
{
    // The variables are written straight into the shared grid. Its six columns match the six
    // strings of each AddItem below, and row 0 stays in place above them.
    Grid& vars = ebayvarsgrid();
    vars.Clear();
    vars.setCols(6);
    vars.setRows(1);
    // Nothing listens on that port.
    vars.AddItem({QStringLiteral("fb_url"), QStringLiteral("http://127.0.0.1:9/feedback?user=[USERID]"), QString(), QString(),
                  QString(), QString()});
    vars.AddItem({QStringLiteral("signin_good"), QString(), QString(), QString(), QString(), QString()});
    // A guard for the scope: the pointer owns nothing, and its deleter only clears the variables.
    // It runs on each way out, including an ASSERT that returns early, so the unreachable address
    // does not stay behind.
    const std::unique_ptr<void, void (*)(void*)> cleared(&vars, [](void*) { clearebayvars(); });
    settings().ebayuserid = QStringLiteral("seller_one");

    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // Used twice: to begin the walk, and as the last act of the first run, which starts the
    // second.
    const auto openFileMenu = [bar] {
        for (QAction* menu : bar->actions()) {
            if (menu->text().remove(QLatin1Char('&')) == QLatin1String("File"))
                return clickOn(*bar, bar->actionGeometry(menu).center());
        }
        ADD_FAILURE() << "no File menu";
    };
    // A buried window still counts as visible to Qt, so this finder does not prove that the window
    // is on top. The Seller's screen reading does: at least 90 percent of the window's pixels must
    // show as it paints them, which the main window lying over it would prevent.
    const auto feedbackWindowAlone = []() -> QWidget* {
        QWidget* data = visibleWindowTitled(QStringLiteral("Feedback Received"));
        return data && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() && feedbackformloaded()
                && getfeedbackform().status().startsWith(QLatin1String("Incomplete"))
            ? data
            : nullptr;
    };
    // Builds the five steps of one retrieval, from the File menu to the failed window. The suffix
    // keeps the names of the two runs apart, and the act passed in decides what happens once the
    // feedback window is seen.
    const auto run = [&](const QString& which, std::function<void(QWidget&)> then) {
        return std::vector<Seller::Step>{
            popup(QStringLiteral("the File menu") + which,
                  [](QWidget& list) { chooseMenuItem(list, QStringLiteral("Retrieve &Feedback")); }),
            {QStringLiteral("the Retrieve Feedback menu") + which,
             [] { return openMenuHolding(QStringLiteral("Retrieve Feedback &Received")); },
             [](QWidget& list) { chooseMenuItem(list, QStringLiteral("Retrieve Feedback &Received")); }},
            modal(QStringLiteral("Confirm Download Feedback"), [](QWidget& box) { pressMessageButton(box, QMessageBox::Yes); }),
            modal(QStringLiteral("Error Downloading Feedback Received"),
                  [](QWidget& box) { pressMessageButton(box, QMessageBox::Ok); }),
            {QStringLiteral("the Feedback Data window") + which, feedbackWindowAlone, std::move(then)},
        };
    };
    // The second run starts from the main window's menu: the click brings the main window up over
    // the feedback window.
    std::vector<Seller::Step> steps = run(QString(), [&](QWidget&) { openFileMenu(); });
    // The second run follows the first in the same list, ten steps in all, so one Seller sees
    // both. Its last step has no act, and the Seller then closes the window.
    for (Seller::Step& step : run(QStringLiteral(" again"), {}))
        steps.push_back(std::move(step));
    play(std::move(steps), openFileMenu);
    unloadfeedbackform();
}

// The sales window opened from the Reports menu beside the main window, its period and basis boxes,
// its "No Data" box and the drop-down of its Print button.
TEST_F(WindowsOnScreen, TheSalesWindowItsBoxesAndItsPrintDropDownPaintWhenTheyOpen)
{
    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // The sales window is looked up by its title because it is not modal. It counts as alone only
    // when none of its boxes or drop-downs is open.
    const auto salesWindowAlone = []() -> QWidget* {
        QWidget* sales = visibleWindowTitled(QStringLiteral("Brindlemark Sales Accountant"));
        return sales && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() ? sales : nullptr;
    };
    // No sales are set up for the chosen period, so the walk expects the "No Data" box after the
    // two questions. The same window is then found again for Print and for Close.
    play(
        {
            popup(QStringLiteral("the Reports menu"), [](QWidget& list) { chooseMenuItem(list, QStringLiteral("&Sales")); }),
            {QStringLiteral("the sales window"), salesWindowAlone, [](QWidget& sales) { clickToolButton(sales, "Load"); }},
            modal(QStringLiteral("Sales Report Period"),
                  [](QWidget& period) {
                      // The click goes to the text field of the combo box, not its arrow, so the
                      // keys are typed instead of picking from a list. The tools block the
                      // program's event loop while they run: clicks and keys queue up in order and
                      // are handled once this act returns. The box must not move in between, as
                      // each position is worked out beforehand.
                      auto* month = period.findChild<QComboBox*>(QStringLiteral("Combo1"));
                      ASSERT_NE(month, nullptr);
                      clickOn(*month->lineEdit());
                      typeKeys(QStringLiteral("May"));
                      auto* year = period.findChild<QComboBox*>(QStringLiteral("Combo2"));
                      ASSERT_NE(year, nullptr);
                      clickOn(*year->lineEdit());
                      typeKeys(QStringLiteral("2005"));
                      pressOk(period);
                  }),
            modal(QStringLiteral("Accounting System to Use"), [](QWidget& basis) { pressOk(basis); }),
            modal(QStringLiteral("No Data"), [](QWidget& box) { pressMessageButton(box, QMessageBox::Ok); }),
            {QStringLiteral("the sales window again"), salesWindowAlone,
             [](QWidget& sales) { clickToolButton(sales, "Print", true); }},
            popup(QStringLiteral("the Print drop-down"),
                  [](QWidget& list) { chooseMenuItem(list, QStringLiteral("Print Selected Items")); }),
            {QStringLiteral("the sales window at the end"), salesWindowAlone,
             [](QWidget& sales) { clickToolButton(sales, "Close"); }},
        },
        [bar] {
            for (QAction* menu : bar->actions()) {
                if (menu->text().remove(QLatin1Char('&')) == QLatin1String("Reports"))
                    return clickOn(*bar, bar->actionGeometry(menu).center());
            }
            ADD_FAILURE() << "no Reports menu";
        });
    // The typed month and year come back joined by an underscore, which shows that both fields
    // took their keys.
    EXPECT_EQ(reportperiod(), QStringLiteral("May_2005"));
    // The form may go away a little after its window closes, so this waits for it instead of
    // checking at once.
    EXPECT_TRUE(test::waitFor([] { return opensalesform() == nullptr; }, 5000));
}

// The Report Tool opened with its key over the main window, and its "Insufficient Criteria" box,
// which the window manager centres wholly inside the tool: read through the tool itself unless each
// window has a colour map of its own.
TEST_F(WindowsOnScreen, TheReportToolAndItsInsufficientCriteriaBoxPaintWhenTheyOpen)
{
    // Nothing has been entered in the tool, and starting a search in that state is what brings up
    // the box.
    const auto pressStart = [](QWidget& tool) {
        auto* start = tool.findChild<QPushButton*>(QStringLiteral("Command1"));
        ASSERT_NE(start, nullptr);
        clickOn(*start);
    };
    // closewin is looked up as an action on the bar itself, so one click on its place triggers it
    // without a menu in between.
    const auto closeTool = [](QWidget& tool) {
        auto* bar = tool.findChild<QMenuBar*>();
        auto* close = tool.findChild<QAction*>(QStringLiteral("closewin"));
        ASSERT_TRUE(bar && close);
        clickOn(*bar, bar->actionGeometry(close).center());
    };
    // The first and third steps look for the same title. While the box is open it is the active
    // modal window, so the third step cannot match until the box has been answered.
    play(
        {
            modal(QStringLiteral("Brindlemark Report Tool"), pressStart),
            modal(QStringLiteral("Insufficient Criteria"), [](QWidget& box) { pressMessageButton(box, QMessageBox::Ok); }),
            modal(QStringLiteral("Brindlemark Report Tool"), closeTool),
        },
        [] { pressKey(QStringLiteral("F9")); });
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace bm::screenpaint_test
