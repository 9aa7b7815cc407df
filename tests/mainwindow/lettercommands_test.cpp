#include "mainwindow/windowkit.h"

#include "buyers/formletterform.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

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
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(formletterformloaded(), nullptr);
}

} // namespace
} // namespace bm::lettercommands_test
