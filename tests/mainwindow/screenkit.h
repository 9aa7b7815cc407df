#pragma once

// The seller at a real screen: the X tools that drive and read it, a seller who walks steps through
// windows with real input, and the fixture that runs a window manager over the main window.

#include "mainwindow/windowkit.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"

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

namespace bm::screen {

using test::LoadedWindow;

// The X tools a person's session would use, on the display the test runs on.
inline QString runTool(const QStringList& arguments)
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

inline bool windowManagerRuns()
{
    return runTool({QStringLiteral("xprop"), QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QLatin1String("window id"));
}

// Real input: the X server's own pointer and keyboard, driven from outside the program. The move
// and the click go over one connection, so the server presses where the pointer went. (No "--sync":
// it waits for a motion, and a pointer already on the spot never moves.)
// When the X server last took the seller's input: the next act comes at a person's pace after it.
inline QElapsedTimer& lastInput()
{
    static QElapsedTimer timer;
    return timer;
}

inline void clickAt(QPoint global)
{
    lastInput().start();
    runTool({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(global.x()),
             QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

inline void clickOn(const QWidget& widget, std::optional<QPoint> at = std::nullopt)
{
    clickAt(widget.mapToGlobal(at.value_or(widget.rect().center())));
}

inline void typeKeys(const QString& text)
{
    lastInput().start();
    runTool({QStringLiteral("xdotool"), QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

inline void pressKey(const QString& key)
{
    lastInput().start();
    runTool({QStringLiteral("xdotool"), QStringLiteral("key"), key});
}

// The root window as `xwd -root` reads it, the way the people who check the program's screen read
// it: on a screen of several visuals (the browser pane's OpenGL window makes one) xwd tiles the
// screen by visual and colour map and reads each tile through the lowest window of that pair, so a
// window read through another window that it covers comes back black although the screen shows it.
// The dump is decoded here: its header and colours in network order, its pixels in the server's
// order (three or four bytes each), each split by the masks of the visual that xwd writes.
inline QImage rootAsXwdReadsIt()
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
inline double shownShare(QWidget& window)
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

inline QWidget* visibleWindowTitled(const QString& title)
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
inline void chooseMenuItem(QWidget& list, const QString& text)
{
    auto* menu = qobject_cast<QMenu*>(&list);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return clickOn(*menu, menu->actionGeometry(action).center());
    }
    ADD_FAILURE() << "no " << text.toStdString();
}

inline QWidget* invoiceTitled(const QString& title)
{
    QWidget* invoice = visibleWindowTitled(title);
    return invoice && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() ? invoice : nullptr;
}

// Two buyers' sales, one each, in the shown folder and saved: the records a walk invoices.
inline bool twoSalesOfTwoBuyers()
{
    Grid& grid = fromgrid();
    const char* buyers[] = {"ann", "bob"};
    grid.setRows(3);
    for (int i = 1; i <= 2; ++i) {
        grid.setText(i, QStringLiteral("Key"), QString::number(i));
        grid.setText(i, QStringLiteral("UserID"), QString::fromLatin1(buyers[i - 1]));
        grid.setText(i, QStringLiteral("Item #"), QString::number(1000 + i));
        grid.setText(i, QStringLiteral("Description"), QStringLiteral("Brass Compass"));
        grid.setText(i, QStringLiteral("Qty"), QStringLiteral("1"));
        grid.setText(i, QStringLiteral("Current Bid"), QStringLiteral("12.50"));
    }
    return savefolder(g().currentfolderkey);
}

} // namespace bm::screen
