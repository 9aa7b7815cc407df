/*
 * Runs the window tool as one child process per step and judges each by its exit code and output.
 * Activation looks a window up by title, asks for it to be activated, then reads back which window
 * has the focus and compares the two ids. Typing does not look at the focus itself, so a caller
 * activates first and types only after true. Both write *why only on failure, through a pointer
 * that must not be null.
 */
#include "platform/labelprogram.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace bm {

namespace labelprogram_detail {

QString& toolfortests()
{
    static QString tool;
    return tool;
}

QString tool()
{
    if (!toolfortests().isEmpty())
        return toolfortests();
    return QStandardPaths::findExecutable(QStringLiteral("xdotool"));
}

struct ToolRun {
    bool ran = false;
    int exitcode = -1;
    QString out;
};

// Blocks the caller, up to 5 s for the start and 10 s for the end. ran stays false when no tool
// was found, it did not start, it was killed for overrunning or it crashed, so callers test ran
// before exitcode.
ToolRun run(const QStringList& arguments)
{
    ToolRun result;
    const QString program = tool();
    if (program.isEmpty())
        return result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return result;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.ran = process.exitStatus() == QProcess::NormalExit;
    result.exitcode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return result;
}

QStringList windowsnamed(const QString& pattern)
{
    const ToolRun found = run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
    if (!found.ran || found.exitcode != 0)
        return {};
    return found.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace labelprogram_detail

namespace lpd = labelprogram_detail;

bool activatelabelwindow(const QString& title, QString* why)
{
    if (lpd::tool().isEmpty()) {
        *why = QStringLiteral("The window tool xdotool is not installed, so the program cannot bring the %1 window to the front.")
                   .arg(title);
        return false;
    }
    const QString escaped = QRegularExpression::escape(title);
    // The tool reads the name as a pattern, so the title is escaped. For the title Label, a window
    // called Label 2 is taken only when none is called exactly Label.
    QStringList windows = lpd::windowsnamed(QLatin1Char('^') + escaped + QLatin1Char('$'));
    if (windows.isEmpty())
        windows = lpd::windowsnamed(QLatin1Char('^') + escaped);
    if (windows.isEmpty()) {
        *why = QStringLiteral("No window titled %1 is open.").arg(title);
        return false;
    }
    const QString window = windows.first().trimmed();
    // A window manager activates; without one the window is raised and given the focus.
    const lpd::ToolRun activated = lpd::run({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    if (!activated.ran || activated.exitcode != 0) {
        lpd::run({QStringLiteral("windowraise"), window});
        lpd::run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }
    const lpd::ToolRun focused = lpd::run({QStringLiteral("getwindowfocus")});
    if (!focused.ran || focused.exitcode != 0 || focused.out != window) {
        *why = QStringLiteral("The %1 window could not be brought to the front.").arg(title);
        return false;
    }
    return true;
}

bool typeintofocusedwindow(const QStringList& keys, QString* why)
{
    const lpd::ToolRun typed = lpd::run(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys);
    if (!typed.ran || typed.exitcode != 0) {
        *why = QStringLiteral("The keys could not be typed into the label program's window.");
        return false;
    }
    return true;
}

void setwindowtoolfortests(const QString& program)
{
    lpd::toolfortests() = program;
}

} // namespace bm
