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

// The visible windows titled `title` exactly, else those whose title begins with it, letter case
// counting. The tool's own search ignores case ("dazzle.xml - Notes" would pass for "DAZzle"), so
// it only offers the candidates and each one's title is compared here.
QStringList windowstitled(const QString& title)
{
    const ToolRun found = run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                               QLatin1Char('^') + QRegularExpression::escape(title)});
    if (!found.ran || found.exitcode != 0)
        return {};
    QStringList exact;
    QStringList beginning;
    for (const QString& line : found.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString window = line.trimmed();
        const ToolRun named = run({QStringLiteral("getwindowname"), window});
        if (!named.ran || named.exitcode != 0)
            continue;
        if (named.out == title)
            exact << window;
        else if (named.out.startsWith(title))
            beginning << window;
    }
    return exact.isEmpty() ? beginning : exact;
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
    const QStringList windows = lpd::windowstitled(title);
    if (windows.isEmpty()) {
        *why = QStringLiteral("No window titled %1 is open.").arg(title);
        return false;
    }
    const QString window = windows.first();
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
