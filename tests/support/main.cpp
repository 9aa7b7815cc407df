#include "support/testenv.h"

#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "platform/clock.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace bm::test {
namespace {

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

class FreshState : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        currentDir() = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", currentDir()->path().toUtf8());
        bm::resetGlobals();
        bm::resetSettings();
        bm::resetRecordGrids();
        bm::clock().reset();
        for (auto& hook : hooks())
            hook();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (auto& hook : hooks())
            hook();
        bm::resetGlobals();
        currentDir().reset();
    }
};

} // namespace

QString dataHome()
{
    return currentDir() ? currentDir()->path() : QString();
}

void addResetHook(std::function<void()> hook)
{
    hooks().push_back(std::move(hook));
}

} // namespace bm::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QString());
    QApplication::setApplicationName(QStringLiteral("Brindlemark"));
    ::testing::UnitTest::GetInstance()->listeners().Append(new bm::test::FreshState);
    return RUN_ALL_TESTS();
}
