#include "support/childwait.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace bm::program_test {
namespace {

// The X window ids of the process whose name starts with the text, among the viewable ones. Only
// the process's own windows count: other test programs share the display (ctest runs the drag
// tests on it beside these) and show a main window of the same name there.
QStringList viewableWindowsOf(const QString& display, qint64 pid, const QString& startOfName)
{
    const auto output = [&display](const QStringList& arguments) {
        QProcess tool;
        tool.start(arguments.first(), QStringList{QStringLiteral("-display"), display} + arguments.mid(1));
        return tool.waitForFinished(10000) ? QString::fromLocal8Bit(tool.readAllStandardOutput()) : QString();
    };
    QStringList ids;
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"([^\"]*)\""));
    const QRegularExpression owner(QStringLiteral("^_NET_WM_PID\\(CARDINAL\\) = (\\d+)$"));
    const QString tree = output({QStringLiteral("xwininfo"), QStringLiteral("-root"), QStringLiteral("-tree")});
    for (const QString& l : tree.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch() || !m.captured(2).startsWith(startOfName))
            continue;
        const QRegularExpressionMatch o =
            owner.match(output({QStringLiteral("xprop"), QStringLiteral("-id"), m.captured(1), QStringLiteral("_NET_WM_PID")})
                            .trimmed());
        if (!o.hasMatch() || o.captured(1).toLongLong() != pid)
            continue;
        if (output({QStringLiteral("xwininfo"), QStringLiteral("-id"), m.captured(1)}).contains(QLatin1String("Map State: IsViewable")))
            ids << m.captured(1);
    }
    return ids;
}

// Whether the browser engine's helper program runs as a child of the process: the engine has
// started, and said at its start whatever it says.
bool engineRunsFor(qint64 pid)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets, the last ')' ends it.
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 1).trimmed().split(' ');
        if (after.size() < 2 || after[1].toLongLong() != pid)
            continue;
        if (QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget().endsWith(
                QLatin1String("/QtWebEngineProcess")))
            return true;
    }
    return false;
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

// Starts the built program and waits until it shows a window of that name and `alsoHolds` holds
// for its process id, or until it ends; answers whether both held with the program still running.
// The program is ended either way, and all it wrote before is in its standard error.
bool showsWindow(QProcess& program, const QString& display, const QString& startOfName,
                 const std::function<bool(qint64)>& alsoHolds = [](qint64) { return true; })
{
    program.start(QStringLiteral(BM_APP_PROGRAM), {});
    if (!program.waitForStarted(test::kHangMs))
        return false;
    const qint64 pid = program.processId();
    // A bound for a program that hangs, generous for a loaded machine: the wait ends on the state.
    const bool shown = test::waitFor(
        [&] {
            return program.state() != QProcess::Running
                || (!viewableWindowsOf(display, pid, startOfName).isEmpty() && alsoHolds(pid));
        },
        180000);
    const bool running = program.state() == QProcess::Running;
    test::killAndWait(program);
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
    for (const char* tool : {"xwininfo", "xprop"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            << tool << " (x11-utils, installed by scripts/setup) finds the program's window";

    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // The disclaimer was accepted before: the main window is the first window.
    ASSERT_TRUE(QDir().mkpath(data.path() + QStringLiteral("/Brindlemark")));
    QFile agreed(data.path() + QStringLiteral("/Brindlemark/agreed.txt"));
    ASSERT_TRUE(agreed.open(QIODevice::WriteOnly));
    agreed.close();

    QProcess program;
    program.setProcessEnvironment(cleanEnvironment(display, data.path()));
    // The engine starts after the window's first paint: the terminal is read once it runs, so that
    // its own words at its start are read too.
    const bool shown = showsWindow(program, display, QStringLiteral("Brindlemark - Copyright"), engineRunsFor);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(shown) << "the program ended without its main window and engine: " << errors.toStdString();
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

// The program's start reads "Current & Recent" on a thread of its own before its application object
// is made. Qt counts the first thread that gives it its thread data (the read's file object does) as
// the program's main thread: unless the start's own steps before the read did so on the window
// thread, an application object made while the read holds its file is told it was made off the main
// thread, and Qt keeps no main thread once the read ends. The read's reaching its file first is a
// matter of timing at every start; a pipe in the file's place holds it there.
TEST(Program, TheApplicationObjectIsMadeOnTheMainThreadWhileTheShownFolderIsReadAhead)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString folder = data.path() + QStringLiteral("/Brindlemark/Data");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray pipe = QFile::encodeName(folder + QStringLiteral("/Current_&_Recent.dat"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);

    QProcess child;
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QStringLiteral("HOME"), data.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("BM_SHOWN_FOLDER_PIPE"), QString::fromLocal8Bit(pipe));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(BM_START_AHEAD_CHILD), {});
    ASSERT_TRUE(child.waitForFinished(test::kHangMs)) << "the start hung";
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QLatin1String("not created in the main() thread"))) << errors.toStdString();
}

} // namespace
} // namespace bm::program_test
