#include "core/settings.h"
#include "netexchange/ui/networksetupform.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"

#include <QPushButton>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace bm::networkcommands_test {
namespace {

using test::ScriptedDialogHost;

struct MenuCommand {
    const char* name;
    std::function<void()> run;
};

class NetworkCommands : public ::testing::TestWithParam<MenuCommand>
{
};

// Before the network is set up, Import and Export open "Network Setup" instead of their run; a
// cancelled setup leaves the network unset and asks nothing more (no file, no confirmation).
TEST_P(NetworkCommands, OpenTheSetupWindowWhileTheNetworkIsNotSetUp)
{
    settings().networksetupdone = 0;
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("networksetupform"), [](QDialog& form) {
        QTest::mouseClick(&test::control<QPushButton>(form, "Command3"), Qt::LeftButton);
        return form.result();
    });
    GetParam().run();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(settings().networksetupdone, 0);
}

INSTANTIATE_TEST_SUITE_P(Menu, NetworkCommands,
                         ::testing::Values(MenuCommand{"Import", importNetworkCommand},
                                           MenuCommand{"Export", exportNetworkCommand}),
                         [](const auto& info) { return std::string(info.param.name); });

// Once it is set up, Import goes straight to choosing the file: no setup window.
TEST(NetworkImportCommand, GoesToTheFileWhenTheNetworkIsSetUp)
{
    settings().networksetupdone = 1;
    ScriptedDialogHost host;
    host.expectOpenFile(QString());
    importNetworkCommand();
    EXPECT_EQ(host.pending(), 0);
    settings().networksetupdone = 0;
}

} // namespace
} // namespace bm::networkcommands_test
