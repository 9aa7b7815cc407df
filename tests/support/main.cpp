/*
 * Runs the test program: main() starts the application and adds a listener that puts shared state
 * back to a known start around each test. Every start gives the test a new temporary data folder,
 * in-memory secrets, a recording URL opener and a dialog host with an empty script. Test files add
 * their own cleanup through addResetHook(), and those hooks run both before and after a test.
 */
#include "support/testenv.h"

#include "support/desktopopener.h"
#include "support/memorysecretstore.h"
#include "support/scripteddialoghost.h"

#include "app/appstart.h"
#include "core/commandtable.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/savefile.h"
#include "platform/secrets.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace bm::test {
namespace {

// A function static, because other files register hooks from their static initialisers, before
// main() and in no fixed order between files.
std::vector<std::function<void()>>& hooks()
{
    static std::vector<std::function<void()>> list;
    return list;
}

std::unique_ptr<QTemporaryDir>& currentDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// A host with an empty script, so a prompt no test asked for fails the test instead of waiting
// forever for a click on an invisible window. Tests stack their own ScriptedDialogHost on top.
std::unique_ptr<ScriptedDialogHost>& strictDialogs()
{
    static std::unique_ptr<ScriptedDialogHost> host;
    return host;
}

class FreshState : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        currentDir() = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", currentDir()->path().toUtf8());
        bm::resetGlobals();
        bm::resetSettings();
        bm::resetRecordGrids();
        bm::resetHooks();
        bm::resetWindowState();
        bm::resetCommandTable();
        bm::setYieldProbe({});
        bm::setCommitProbe({});
        bm::clock().reset();
        memorySecrets().clear();
        bm::installSecretStore(&memorySecrets());
        installRecordingOpener();
        bm::setPageFallback({});
        // No test reaches a simulator someone runs on the build's own port: the sites answer
        // nothing until a test points them at its own simulator.
        bm::setSiteAddressesForTests(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("http://127.0.0.2:9"));
        bm::setPostalSiteForTests(QStringLiteral("http://127.0.0.4:9"));
        bm::setUpsSiteForTests(QStringLiteral("http://127.0.0.5:9"));
        bm::setSaveStepFailureForTests({});
        // The old host must go first. Assigning straight away would build the new host before
        // destroying the old one, whose destructor would then put its own predecessor back over
        // the new host.
        strictDialogs().reset();
        strictDialogs() = std::make_unique<ScriptedDialogHost>();
        for (auto& hook : hooks())
            hook();
    }
    // Hooks run while the data folder still exists; the folder is deleted last.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (auto& hook : hooks())
            hook();
        bm::resetGlobals();
        strictDialogs().reset();
        bm::installDialogHost(nullptr);
        memorySecrets().clear();
        currentDir().reset();
    }
};

} // namespace

// Empty outside a running test, when no folder exists.
QString dataHome()
{
    return currentDir() ? currentDir()->path() : QString();
}

void addResetHook(std::function<void()> hook)
{
    hooks().push_back(std::move(hook));
}

// Paths come back relative: for "/tmp/a" the entry "/tmp/a/b/c" loses 6 + 1 characters and becomes
// "b/c". So `folder` must have no trailing slash. Sorting makes the list comparable, as directory
// order is not fixed.
QStringList everythingUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(it.next().mid(folder.size() + 1));
    out.sort();
    return out;
}

} // namespace bm::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Set before the application starts, as Qt picks its platform then; a value given by the
    // caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto app = bm::startApplication(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new bm::test::FreshState);
    return RUN_ALL_TESTS();
}
