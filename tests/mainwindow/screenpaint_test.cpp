#include "mainwindow/windowkit.h"

#include "buyers/feedbackforms.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "fees/reportperiod.h"
#include "fees/salesform.h"
#include "platform/tablefile.h"
#include "sim/server.h"
#include "web/ebayvars.h"
#include "web/siteaddresses.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtEndian>

#include <bit>
#include <functional>
#include <optional>
#include <vector>

namespace bm::screenpaint_test {
namespace {

using test::LoadedWindow;

// The X tools a person's session would use, on the display the test runs on.
QString runTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(arguments.first(), arguments.mid(1));
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(10000);
        return QString();
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

bool windowManagerRuns()
{
    return runTool({QStringLiteral("xprop"), QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QLatin1String("window id"));
}

// Real input: the X server's own pointer and keyboard, driven from outside the program. The move
// and the click go over one connection, so the server presses where the pointer went. (No "--sync":
// it waits for a motion, and a pointer already on the spot never moves.)
void clickAt(QPoint global)
{
    runTool({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(global.x()),
             QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void clickOn(const QWidget& widget, std::optional<QPoint> at = std::nullopt)
{
    clickAt(widget.mapToGlobal(at.value_or(widget.rect().center())));
}

void typeKeys(const QString& text)
{
    runTool({QStringLiteral("xdotool"), QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

void pressKey(const QString& key)
{
    runTool({QStringLiteral("xdotool"), QStringLiteral("key"), key});
}

// The root window as `xwd -root` reads it, the way the people who check the program's screen read
// it: on a screen of several visuals (the browser pane's OpenGL window makes one) xwd tiles the
// screen by visual and colour map and reads each tile through the lowest window of that pair, so a
// window read through another window that it covers comes back black although the screen shows it.
// The dump is decoded here: its header and colours in network order, its pixels in the server's
// order (three or four bytes each), each split by the masks of the visual that xwd writes.
QImage rootAsXwdReadsIt()
{
    QProcess xwd;
    xwd.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
    if (!xwd.waitForFinished(60000))
        return QImage();
    const QByteArray dump = xwd.readAllStandardOutput();
    const auto word = [&dump](qsizetype at) -> quint32 {
        return at + 4 <= dump.size() ? qFromBigEndian<quint32>(dump.constData() + at) : 0;
    };
    enum Field { HeaderSize = 0, Width = 4, Height = 5, ByteOrder = 7, BitsPerPixel = 11, BytesPerLine = 12, VisualClass = 13,
                 RedMask = 14, GreenMask = 15, BlueMask = 16, Colors = 19 };
    const auto field = [&word](Field f) { return word(static_cast<qsizetype>(f) * 4); };
    const qsizetype colors = field(HeaderSize);
    const qsizetype colorCount = field(Colors);
    const qsizetype pixels = colors + colorCount * 12;
    const int width = static_cast<int>(field(Width));
    const int height = static_cast<int>(field(Height));
    const qsizetype line = field(BytesPerLine);
    const int bytes = static_cast<int>(field(BitsPerPixel) / 8); // the multi-visual dump packs 3
    if (width <= 0 || height <= 0 || (bytes != 3 && bytes != 4) || line < qsizetype(width) * bytes
        || pixels + line * height > dump.size())
        return QImage();
    // A direct-colour dump names each channel's value by an entry of its colours (each 12 bytes:
    // the pixel, then red, green and blue in 16 bits); a true-colour one is the value itself.
    const bool direct = field(VisualClass) == 5;
    const auto channel = [&](quint32 value, Field mask, int part) {
        const quint32 bits = field(mask);
        const auto v = static_cast<qsizetype>(bits ? (value & bits) >> std::countr_zero(bits) : 0);
        if (direct && v < colorCount)
            return static_cast<int>(qFromBigEndian<quint16>(dump.constData() + colors + v * 12 + 4 + part * 2) >> 8);
        return static_cast<int>(v);
    };
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const char* row = dump.constData() + pixels + line * y;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto* at = reinterpret_cast<const uchar*>(row) + qsizetype(x) * bytes;
            quint32 value = 0;
            for (int b = 0; b < bytes; ++b)
                value |= quint32(at[field(ByteOrder) == 0 ? b : bytes - 1 - b]) << (8 * b);
            out[x] = qRgb(channel(value, RedMask, 0), channel(value, GreenMask, 1), channel(value, BlueMask, 2));
        }
    }
    return image;
}

// The share of a window's pixels that the screen, read as above, shows as the window paints them
// (its rendering by Qt). A window left unpainted or read black differs nearly everywhere.
double shownShare(QWidget& window)
{
    const QRect area = window.geometry();
    if (area.isEmpty())
        return 0;
    const QImage shown = rootAsXwdReadsIt().copy(area);
    const QImage painted = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != painted.size() || shown.isNull())
        return 0;
    qint64 same = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            same += a[x] == b[x];
    }
    return static_cast<double>(same) / (static_cast<qint64>(shown.width()) * shown.height());
}

// At least this share: a blinking caret or a button that takes the pointer's hover as the screen is
// read may differ, an unpainted window differs nearly everywhere.
constexpr double kPainted = 0.9;

QWidget* visibleWindowTitled(const QString& title)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == title)
            return window;
    }
    return nullptr;
}

// The seller at the screen: each step waits for its window, reads it from the screen and, once the
// screen shows it painted, acts on it with real input. After the last step, or a step whose window
// never shows painted, the seller gets past every window left for as long as it is there, so that
// the loops they run end. The seller acts from a timer, which ticks inside whichever loop runs.
class Seller : public QObject
{
public:
    struct Step {
        QString name;
        std::function<QWidget*()> window;
        std::function<void(QWidget&)> act;
    };

    explicit Seller(std::vector<Step> steps)
        : m_steps(std::move(steps))
    {
        m_ticks.setInterval(20);
        connect(&m_ticks, &QTimer::timeout, this, &Seller::tick);
        m_ticks.start();
        m_sinceStep.start();
    }

    // The steps are over and no window but the main window is left.
    bool done() const { return (m_failed || m_next >= m_steps.size()) && !anyLeft(); }
    const QStringList& seenPainted() const { return m_seen; }
    const QString& failure() const { return m_failure; }

private:
    static QWidget* windowLeft()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && !qobject_cast<QMainWindow*>(window) && window->windowType() != Qt::ToolTip)
                return window;
        }
        return nullptr;
    }
    static bool anyLeft() { return QApplication::activePopupWidget() || QApplication::activeModalWidget() || windowLeft(); }
    // One window of those still open goes, the way the seller would get past it: a message box with
    // its answer that backs out, one of the program's own boxes with its Ok (a box that asks again
    // when cancelled, as the starting invoice number does, would come back forever), a window closed.
    static void letOneGo()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            auto* ok = modal->findChild<QPushButton*>(QStringLiteral("Command1"));
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->reject();
            else if (ok && ok->isEnabled() && modal->windowTitle() != QLatin1String("Brindlemark  Poster")
                     && modal->windowTitle() != QLatin1String("Brindlemark Report Tool")) // its Command1 starts a search
                ok->click();
            else
                modal->close();
        } else if (QWidget* window = windowLeft()) {
            window->close();
        }
    }

    void tick()
    {
        if (m_failed || m_next >= m_steps.size()) {
            letOneGo();
            return;
        }
        const Step& step = m_steps[m_next];
        QWidget* window = step.window();
        if (!window || !window->isVisible()) {
            m_shown.invalidate();
        } else if (!m_shown.isValid()) {
            m_shown.start();
        }
        // At a person's pace: two clicks on one spot closer than a double click's interval would be
        // one double click, and the box under the second would never see its press.
        const bool paced = m_sinceStep.elapsed() > QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
        // Read as the seller sees it, a second after the window came up: a window that painted once
        // and was then left black would pass a reading taken at once.
        const bool settled = m_shown.isValid() && m_shown.elapsed() >= 1000;
        if (window && window->isVisible() && paced && settled && shownShare(*window) >= kPainted) {
            m_seen << step.name;
            ++m_next;
            m_sinceStep.restart();
            m_shown.invalidate();
            if (step.act)
                step.act(*window);
            return;
        }
        // A bound for a loaded machine, not a measure: a window shows painted within moments.
        if (m_sinceStep.elapsed() > 60000) {
            m_failed = true;
            QStringList open;
            for (QWidget* shown : QApplication::topLevelWidgets()) {
                if (shown->isVisible())
                    open << QLatin1Char('"') + shown->windowTitle() + QLatin1Char('"');
            }
            m_failure = step.name
                + (window ? QStringLiteral(" is open, but the screen shows only %1 of it as it paints itself")
                                .arg(shownShare(*window))
                          : QStringLiteral(" did not open; open: ") + open.join(QStringLiteral(", ")));
        }
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_failed = false;
    QString m_failure;
    QStringList m_seen;
    QTimer m_ticks;
    QElapsedTimer m_sinceStep;
    QElapsedTimer m_shown; // since the current step's window was first seen open
};

// The boxes, lists and menus that the invoice window and the poster open over themselves, opened
// with the X server's own mouse and keyboard under a window manager, and read back from the screen.
class WindowsOnScreen : public LoadedWindow
{
protected:
    static void SetUpTestSuite()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        for (const char* tool : {"xdotool", "xprop", "openbox", "xwd"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                return;
        }
        // The window manager frames each box and gives it the input focus, as on a desktop.
        if (!windowManagerRuns()) {
            windowManager() = new QProcess;
            windowManager()->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            test::waitFor(windowManagerRuns, 20000);
        }
    }
    static void TearDownTestSuite()
    {
        if (QProcess* manager = windowManager()) {
            manager->terminate();
            if (!manager->waitForFinished(10000))
                manager->kill();
            manager->waitForFinished(10000);
            delete manager;
            windowManager() = nullptr;
        }
    }
    static QProcess*& windowManager()
    {
        static QProcess* process = nullptr;
        return process;
    }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "the screen of a display is read (ctest's mainwindow_display)";
        for (const char* tool : {"xdotool", "xprop", "openbox", "xwd"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                << tool << " (installed by scripts/setup) drives, frames and reads the windows";
        ASSERT_TRUE(windowManagerRuns());
        LoadedWindow::SetUp();
        // The boxes are the program's own, shown by the real host, not answered by a script.
        m_before = installDialogHost(nullptr);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Placed, framed and sized by the window manager and the program: the first click lands
        // where it aims only once the window stands still.
        QRect before;
        QElapsedTimer still;
        still.start();
        ASSERT_TRUE(test::waitFor(
            [&] {
                if (window->frameGeometry() != before) {
                    before = window->frameGeometry();
                    still.restart();
                }
                return still.elapsed() > 1000;
            },
            30000));
    }
    void TearDown() override
    {
        if (m_before)
            installDialogHost(m_before);
        LoadedWindow::TearDown();
    }

    // Runs the steps, the first window opened by `begin`: each window shows painted on the screen.
    void play(std::vector<Seller::Step> steps, const std::function<void()>& begin)
    {
        const qsizetype count = static_cast<qsizetype>(steps.size());
        Seller seller(std::move(steps));
        begin();
        EXPECT_TRUE(test::waitFor([&] { return seller.done(); }, 600000));
        EXPECT_TRUE(seller.failure().isEmpty()) << seller.failure().toStdString();
        EXPECT_EQ(seller.seenPainted().size(), count) << seller.seenPainted().join(QStringLiteral(", ")).toStdString();
    }

    static Seller::Step modal(const QString& title, std::function<void(QWidget&)> act)
    {
        return {title,
                [title] {
                    QWidget* modal = QApplication::activeModalWidget();
                    return modal && modal->windowTitle() == title ? modal : nullptr;
                },
                std::move(act)};
    }
    static Seller::Step popup(const QString& name, std::function<void(QWidget&)> act)
    {
        return {name, [] { return QApplication::activePopupWidget(); }, std::move(act)};
    }
    // Ok of one of the program's own input boxes.
    static void pressOk(QWidget& box)
    {
        auto* ok = box.findChild<QPushButton*>(QStringLiteral("Command1"));
        ASSERT_NE(ok, nullptr);
        clickOn(*ok);
    }
    static void pressMessageButton(QWidget& box, QMessageBox::StandardButton which)
    {
        auto* message = qobject_cast<QMessageBox*>(&box);
        ASSERT_NE(message, nullptr);
        ASSERT_NE(message->button(which), nullptr);
        clickOn(*message->button(which));
    }
    static void clickToolButton(QWidget& window, const char* key, bool itsMenuArrow = false)
    {
        auto* bar = window.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        ASSERT_NE(bar, nullptr);
        QAction* action = nullptr;
        for (QAction* a : bar->actions()) {
            if (a->objectName() == QLatin1String(key))
                action = a;
        }
        ASSERT_NE(action, nullptr) << key;
        QWidget* button = bar->widgetForAction(action);
        ASSERT_NE(button, nullptr) << key;
        clickOn(*button, itsMenuArrow ? QPoint(button->width() - 5, button->height() / 2)
                                      : QPoint(button->width() / 3, button->height() / 2));
    }

private:
    DialogHost* m_before = nullptr;
};

// The item of a popup menu with the given text, clicked.
void chooseMenuItem(QWidget& list, const QString& text)
{
    auto* menu = qobject_cast<QMenu*>(&list);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return clickOn(*menu, menu->actionGeometry(action).center());
    }
    ADD_FAILURE() << "no " << text.toStdString();
}

QWidget* invoiceTitled(const QString& title)
{
    QWidget* invoice = visibleWindowTitled(title);
    return invoice && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() ? invoice : nullptr;
}

TEST_F(WindowsOnScreen, TheBoxesAndTheStatusListOfTheInvoiceWindowPaintWhenTheyOpen)
{
    // Two buyers, one sale each, invoiced in one run with the window waiting on each in turn.
    settings().showinvoicemodal = 0;
    Grid& grid = fromgrid();
    const char* buyers[] = {"ann", "bob"};
    for (int i = 1; i <= 2; ++i) {
        grid.setRows(i + 1);
        grid.setText(i, QStringLiteral("Key"), QString::number(i));
        grid.setText(i, QStringLiteral("UserID"), QString::fromLatin1(buyers[i - 1]));
        grid.setText(i, QStringLiteral("Item #"), QString::number(1000 + i));
        grid.setText(i, QStringLiteral("Description"), QStringLiteral("Brass Compass"));
        grid.setText(i, QStringLiteral("Qty"), QStringLiteral("1"));
        grid.setText(i, QStringLiteral("Current Bid"), QStringLiteral("12.50"));
    }
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    grid.setSelectedRows({1, 2});

    const auto openStatusList = [](QWidget& invoice) {
        auto* status = invoice.findChild<QComboBox*>(QStringLiteral("Combo3"));
        ASSERT_NE(status, nullptr);
        clickOn(*status, QPoint(status->width() - 6, status->height() / 2));
    };
    const auto pickPaymentReceived = [](QWidget& list) {
        auto* view = list.findChild<QAbstractItemView*>();
        ASSERT_NE(view, nullptr);
        const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                           QStringLiteral("Payment Received"), 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        clickOn(*view->viewport(), view->visualRect(found.first()).center());
    };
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
            auto* bar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
            ASSERT_NE(bar, nullptr);
            QWidget* invoice = bar->widgetForAction(window->commandsBinder().toolbarAction(commandkeys::Invoice));
            ASSERT_NE(invoice, nullptr);
            clickOn(*invoice);
        });
}

TEST_F(WindowsOnScreen, TheAuctionTypeBoxTheDuplicateMenuAndItsQuestionPaintOverThePoster)
{
    auto& tree = test::control<QTreeWidget>(*window, "treeview");
    const QList<QTreeWidgetItem*> found =
        tree.findItems(QStringLiteral("Create / Post Auction"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    QTreeWidgetItem* node = found[0];
    tree.expandItem(node->parent());
    tree.scrollToItem(node);
    // The branch is laid out once the loop has run: its node then stands where the click goes.
    ASSERT_TRUE(test::waitFor([&] { return tree.viewport()->rect().contains(tree.visualItemRect(node)); }, 5000));
    const auto posterWaits = [] {
        QWidget* poster = QApplication::activeModalWidget();
        return poster && poster->windowTitle() == QLatin1String("Brindlemark  Poster") ? poster : nullptr;
    };
    const auto dupeReady = [posterWaits]() -> QWidget* {
        QWidget* poster = posterWaits();
        auto* dupe = poster ? poster->findChild<QAction*>(QStringLiteral("Dupe")) : nullptr;
        return dupe && dupe->isEnabled() ? poster : nullptr;
    };
    const auto convertToFixedPrice = [](QWidget& list) { chooseMenuItem(list, QStringLiteral("Convert to Fixed Price Item")); };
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
    settings().paypalemail = QStringLiteral("seller@example.com");
    settings().paypalpassword = QStringLiteral("secret");
    const auto processorWaits = [] {
        QWidget* processor = QApplication::activeModalWidget();
        return processor && processor->windowTitle() == QLatin1String("PayPal Payment Processor")
                       && !QApplication::activePopupWidget()
                   ? processor
                   : nullptr;
    };
    const auto openSetup = [](QWidget& processor) {
        auto* bar = processor.findChild<QMenuBar*>(QStringLiteral("menubar"));
        auto* setup = processor.findChild<QMenu*>(QStringLiteral("smain"));
        ASSERT_TRUE(bar && setup);
        clickOn(*bar, bar->actionGeometry(setup->menuAction()).center());
    };
    const auto chooseNoFilter = [](QWidget& list) { chooseMenuItem(list, QStringLiteral("Do Not Filter Buyer's Address")); };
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
    EXPECT_EQ(settings().pppnofilter, 1);
}

// The feedback selector opened from the Edit menu, and the Feedback Data window that File > Retrieve
// Feedback > Retrieve Feedback Received opens after its question, against the simulator's demo seller.
TEST_F(WindowsOnScreen, TheFeedbackSelectorAndTheFeedbackDataWindowPaintOverTheMainWindow)
{
    sim::Server site;
    ASSERT_TRUE(site.start());
    site.loadScenario(QStringLiteral("demo"));
    setSiteAddressesForTests(WebSites{site.baseUrl(), site.siteUrl(sim::Site::Ebay), site.siteUrl(sim::Site::PayPal),
                                      site.siteUrl(sim::Site::Postal), site.siteUrl(sim::Site::Ups)});
    writeFileAtomically(ebayvarsPath(), site.ebayvarsBytes());
    loadebayvars();
    settings().ebayuserid = site.state().sellerid;
    Grid& grid = fromgrid();
    grid.setRows(2);
    grid.setText(1, QStringLiteral("Key"), QStringLiteral("1"));
    grid.setText(1, QStringLiteral("UserID"), QStringLiteral("camera_doc"));
    grid.setText(1, QStringLiteral("Item #"), QStringLiteral("110245770201"));
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    grid.setSelectedRows({1});

    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    const auto openMenu = [bar](const char* title) {
        return [bar, title](QWidget&) {
            for (QAction* menu : bar->actions()) {
                if (menu->text().remove(QLatin1Char('&')) == QLatin1String(title))
                    return clickOn(*bar, bar->actionGeometry(menu).center());
            }
            ADD_FAILURE() << "no menu " << title;
        };
    };
    const auto mainWindowAlone = [this]() -> QWidget* {
        return QApplication::activeModalWidget() || QApplication::activePopupWidget() ? nullptr : window.get();
    };
    const auto menuHolding = [](const QString& text) -> QWidget* {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QAction* action : menu ? menu->actions() : QList<QAction*>())
            if (action->text() == text)
                return menu;
        return nullptr;
    };
    play(
        {
            popup(QStringLiteral("the Edit menu"),
                  [](QWidget& list) { chooseMenuItem(list, QStringLiteral("&Leave Feedback for Selected Item(s)")); }),
            modal(QStringLiteral("Feedback Selector"),
                  [](QWidget& selector) {
                      auto* cancel = selector.findChild<QPushButton*>(QStringLiteral("Command3"));
                      ASSERT_NE(cancel, nullptr);
                      clickOn(*cancel);
                  }),
            {QStringLiteral("the main window again"), mainWindowAlone, openMenu("File")},
            popup(QStringLiteral("the File menu"), [](QWidget& list) { chooseMenuItem(list, QStringLiteral("Retrieve &Feedback")); }),
            {QStringLiteral("the Retrieve Feedback menu"),
             [menuHolding] { return menuHolding(QStringLiteral("Retrieve Feedback &Received")); },
             [](QWidget& list) { chooseMenuItem(list, QStringLiteral("Retrieve Feedback &Received")); }},
            modal(QStringLiteral("Confirm Download Feedback"), [](QWidget& box) { pressMessageButton(box, QMessageBox::Yes); }),
            {QStringLiteral("the Feedback Data window"),
             [] {
                 QWidget* data = visibleWindowTitled(QStringLiteral("Feedback Received"));
                 return data && feedbackformloaded() && getfeedbackform().status() == QLatin1String("Done") ? data : nullptr;
             },
             {}},
        },
        [&] { openMenu("Edit")(*window); });
    EXPECT_EQ(grid.text(1, u"FRS"), QStringLiteral("3"));
    unloadfeedbackform();
    setSiteAddressesForTests(WebSites{});
    site.stop();
}

// The sales window opened from the Reports menu beside the main window, its period and basis boxes,
// its "No Data" box and the drop-down of its Print button.
TEST_F(WindowsOnScreen, TheSalesWindowItsBoxesAndItsPrintDropDownPaintWhenTheyOpen)
{
    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    const auto salesWindowAlone = []() -> QWidget* {
        QWidget* sales = visibleWindowTitled(QStringLiteral("Brindlemark Sales Accountant"));
        return sales && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() ? sales : nullptr;
    };
    play(
        {
            popup(QStringLiteral("the Reports menu"), [](QWidget& list) { chooseMenuItem(list, QStringLiteral("&Sales")); }),
            {QStringLiteral("the sales window"), salesWindowAlone, [](QWidget& sales) { clickToolButton(sales, "Load"); }},
            modal(QStringLiteral("Sales Report Period"),
                  [](QWidget& period) {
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
    EXPECT_EQ(reportperiod(), QStringLiteral("May_2005"));
    EXPECT_TRUE(test::waitFor([] { return opensalesform() == nullptr; }, 5000));
}

// The Report Tool opened with its key over the main window, and its "Insufficient Criteria" box,
// which the window manager centres wholly inside the tool: read through the tool itself unless each
// window has a colour map of its own.
TEST_F(WindowsOnScreen, TheReportToolAndItsInsufficientCriteriaBoxPaintWhenTheyOpen)
{
    const auto pressStart = [](QWidget& tool) {
        auto* start = tool.findChild<QPushButton*>(QStringLiteral("Command1"));
        ASSERT_NE(start, nullptr);
        clickOn(*start);
    };
    const auto closeTool = [](QWidget& tool) {
        auto* bar = tool.findChild<QMenuBar*>();
        auto* close = tool.findChild<QAction*>(QStringLiteral("closewin"));
        ASSERT_TRUE(bar && close);
        clickOn(*bar, bar->actionGeometry(close).center());
    };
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
