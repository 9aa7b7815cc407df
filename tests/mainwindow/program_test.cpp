#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace bm::program_test {
namespace {

// The X window ids whose name starts with the text, among the viewable ones.
QStringList viewableWindowsNamed(const QString& display, const QString& startOfName)
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root"),
                                            QStringLiteral("-tree")});
    if (!tree.waitForFinished(10000))
        return {};
    QStringList ids;
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"([^\"]*)\""));
    for (const QString& l : QString::fromLocal8Bit(tree.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch() || !m.captured(2).startsWith(startOfName))
            continue;
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-id"), m.captured(1)});
        if (info.waitForFinished(10000) && info.readAllStandardOutput().contains("Map State: IsViewable"))
            ids << m.captured(1);
    }
    return ids;
}

// Nothing but the display, the X server's key (which xvfb-run hands only to those it starts) and
// the program's own data folder.
QProcessEnvironment cleanEnvironment(const QString& display, const QString& dataHome)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    if (qEnvironmentVariableIsSet("XAUTHORITY"))
        env.insert(QStringLiteral("XAUTHORITY"), qEnvironmentVariable("XAUTHORITY"));
    return env;
}

// Starts the built program and waits until it shows a window of that name or ends; answers whether
// the window is shown by the program still running. The program is ended either way.
bool showsWindow(QProcess& program, const QString& display, const QString& startOfName)
{
    program.start(QStringLiteral(BM_APP_PROGRAM), {});
    if (!program.waitForStarted(10000))
        return false;
    const bool shown = test::waitFor(
        [&] {
            return program.state() != QProcess::Running || !viewableWindowsNamed(display, startOfName).isEmpty();
        },
        60000);
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(10000);
    return shown && running;
}

// The built program started as the README starts it: by root, with nothing in its environment but
// the display and its own data folder. The browser engine refuses root inside its sandbox and used
// to end the program before any window; a test program sets the engine's switch itself and never
// saw it.
TEST(Program, StartedAsRootWithACleanEnvironmentItShowsItsMainWindowAndSaysOnceThatTheEngineRunsWithoutItsSandbox)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the start as root needs root";
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        GTEST_SKIP() << "no display to start the program on (ctest runs under xvfb-run)";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        << "xwininfo (x11-utils, installed by scripts/setup) finds the program's window";

    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // The disclaimer was accepted before: the main window is the first window.
    ASSERT_TRUE(QDir().mkpath(data.path() + QStringLiteral("/Brindlemark")));
    QFile agreed(data.path() + QStringLiteral("/Brindlemark/agreed.txt"));
    ASSERT_TRUE(agreed.open(QIODevice::WriteOnly));
    agreed.close();

    QProcess program;
    program.setProcessEnvironment(cleanEnvironment(display, data.path()));
    const bool shown = showsWindow(program, display, QStringLiteral("Brindlemark - Copyright"));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(shown) << "the program ended without its main window: " << errors.toStdString();
    EXPECT_EQ(errors.count(QStringLiteral("sandbox")), 1) << errors.toStdString();
    // The engine's account of its graphics set-up stays off the terminal.
    EXPECT_FALSE(errors.contains(QLatin1String("qt.webenginecontext"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QLatin1String("Init Parameters"))) << errors.toStdString();
}

// An engine that cannot start ends the program inside the engine: the seller reads why in a box
// before it goes, instead of a window that never comes.
TEST(Program, ABrowserEngineThatCannotStartIsToldInABoxNamingTheFailure)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        GTEST_SKIP() << "no display to start the program on (ctest runs under xvfb-run)";
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // The disclaimer was accepted before: the engine starts once the main window has painted.
    ASSERT_TRUE(QDir().mkpath(data.path() + QStringLiteral("/Brindlemark")));
    QFile agreed(data.path() + QStringLiteral("/Brindlemark/agreed.txt"));
    ASSERT_TRUE(agreed.open(QIODevice::WriteOnly));
    agreed.close();
    QProcessEnvironment env = cleanEnvironment(display, data.path());
    // The engine's helper program is not where the engine looks for it.
    env.insert(QStringLiteral("QTWEBENGINEPROCESS_PATH"), data.path() + QStringLiteral("/none"));
    QProcess program;
    program.setProcessEnvironment(env);
    EXPECT_TRUE(showsWindow(program, display, QStringLiteral("Error Starting the Browser Engine")))
        << QString::fromLocal8Bit(program.readAllStandardError()).toStdString();
}

} // namespace
} // namespace bm::program_test
