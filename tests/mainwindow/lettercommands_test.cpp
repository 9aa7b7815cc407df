#include "mainwindow/windowkit.h"

#include "buyers/ui/formletterform.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace bm::lettercommands_test {
namespace {

using test::LoadedWindow;
using test::ScriptedDialogHost;

// The letters' commands as the seller reaches them on the assembled main window: the menu items with
// the mouse, the form-letter nodes of the folder tree with a click.
class LetterCommands : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        window->resize(1000, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        unloadformletterform();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LoadedWindow::TearDown();
    }
};

TEST_F(LetterCommands, TheEmailPreferencesOpenFromTheFileMenu)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("emailsetupform"), [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Email Setup"));
        test::control<QCheckBox>(d, "Check2").setChecked(true);
        test::control<QPushButton>(d, "Command3").click();
        return d.result();
    });
    chooseByMouse("emailprefs");
    EXPECT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));
    EXPECT_EQ(settings().useebaymail, 0) << "cancelled";
}

TEST_F(LetterCommands, TheEditMenuAndTheTreesNodesOpenTheFormLetterEditorWhichGoesWithTheWindow)
{
    chooseByMouse("editformltr");
    ASSERT_TRUE(test::waitFor([] { return formletterformloaded() != nullptr; }, 5000));
    EXPECT_EQ(test::control<QComboBox>(*formletterformloaded(), "Combo1").currentText(), QStringLiteral("Address Request"));
    test::clickTreeNode(*window, QStringLiteral("Payment Received"));
    ASSERT_TRUE(test::waitFor([] {
        return formletterformloaded()
               && test::control<QComboBox>(*formletterformloaded(), "Combo1").currentText() == QLatin1String("Payment Received");
    }, 5000));
    EXPECT_TRUE(formletterformloaded()->isVisible());
    // The main window going closes the editor, with nothing stored.
    ScriptedDialogHost host;
    expectBackupQuestion(host);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(formletterformloaded(), nullptr);
}

TEST_F(LetterCommands, TheFormLetterEditorOpensOverTheMainWindowAndWholeOnTheScreen)
{
    // The main window in the lower right of the screen: an editor left where the window system puts
    // it would stand elsewhere, and one centred over the main window may reach past the screen's
    // edge on a small screen, where it is moved in just as far as it must.
    const QRect screen = window->screen()->availableGeometry();
    window->setGeometry(screen.adjusted(screen.width() / 4, screen.height() / 4, 0, 0));
    QCoreApplication::processEvents();
    chooseByMouse("editformltr");
    ASSERT_TRUE(test::waitFor([] { return formletterformloaded() && formletterformloaded()->isVisible(); }, 5000));
    const QRect editor = formletterformloaded()->frameGeometry();
    EXPECT_TRUE(screen.contains(editor)) << editor.x() << "," << editor.y() << " " << editor.width() << "x"
                                         << editor.height();
    QRect expected(QPoint(), editor.size());
    expected.moveCenter(window->frameGeometry().center());
    expected.moveLeft(std::max(screen.left(), std::min(expected.left(), screen.right() - expected.width() + 1)));
    expected.moveTop(std::max(screen.top(), std::min(expected.top(), screen.bottom() - expected.height() + 1)));
    EXPECT_LE((editor.topLeft() - expected.topLeft()).manhattanLength(), 8)
        << editor.x() << "," << editor.y() << " instead of " << expected.x() << "," << expected.y();
}

} // namespace
} // namespace bm::lettercommands_test
