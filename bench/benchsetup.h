#pragma once

// The set-up every benchmark program shares: the program's folder, the folder files put back before
// each run that changes them, and the application and reporter around the runs. The records come
// from benchdata.h.

#include "benchdata.h"

#include "app/appstart.h"
#include "core/appfolders.h"
#include "core/commandtable.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace bm::bench {

// Counts the paints of a widget.
class PaintCount : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the events until the widget has painted what is shown now (a repaint asked for first).
// False when no paint comes (a window not shown): after a minute, the hang a benchmark must not wait out.
inline bool untilPainted(QWidget* widget)
{
    if (!widget)
        return false;
    PaintCount count;
    widget->installEventFilter(&count);
    widget->update();
    QElapsedTimer waited;
    waited.start();
    while (count.paints == 0 && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    widget->removeEventFilter(&count);
    return count.paints > 0;
}

// Makes `path` the program's folder and creates the given subfolders in it.
inline void useAppFolder(const QString& path, std::initializer_list<const char*> subfolders = {"Data"})
{
    g().apppath = path;
    for (const char* sub : subfolders)
        QDir().mkpath(path + QLatin1Char('/') + QLatin1String(sub));
}

// Puts the generated file `pristine` back as the file of the folder `folderKey`, so that every run
// that changes the folder starts from the same records.
inline void restoreFolderFile(const QString& pristine, const QString& folderKey)
{
    const QString to = folderfilepath(folderKey);
    QFile::remove(to);
    QFile::copy(pristine, to);
}

// The start of a run on the folder shown: its file put back, the folder loaded, and no refresh
// behind it.
inline void reloadPristineFolder(const QString& pristine, const QString& folderKey)
{
    restoreFolderFile(pristine, folderKey);
    loadfolder(folderKey);
    resetRefreshBook();
}

// A seller's application folder (the program's own, applicationfolder()): the default statuses and
// three more, ten folders with "Current & Recent", the first folders holding `sizes` records each
// and every further one the last size; `files` lists the folder files, "Current & Recent" first, and
// `keys` their folders' keys in the same order.
struct BenchSeller {
    QString app;
    QStringList files;
    QStringList keys;

    explicit BenchSeller(const std::vector<int>& sizes)
    {
        app = applicationfolder();
        useAppFolder(app, {"Data", "Config", "FormLetters", "Sounds", "Icons"});
        // The folder files are written new: changes an earlier run left in the change journal of this
        // (persistent) folder extend files of the same bytes, and must not be taken for changes of these.
        resetFolderJournal();
        QFile::remove(folderJournalPath());
        writeFileAtomically(app + QStringLiteral("/agreed.txt"), "Jan-01-2026 10:00:00\r\n");
        Grid table;
        const auto& rows = defaultStatusTableRows();
        table.setCols(static_cast<int>(rows.front().size()));
        table.setRows(0);
        for (const QStringList& row : rows)
            table.AddItem(row);
        for (const char* status : {"Awaiting Pickup", "Refund Sent", "On Hold"}) {
            QStringList row = rows.back();
            row[1] = QLatin1String(status);
            table.AddItem(row);
        }
        table.SaveGrid(statustablepath());
        keys = QStringList{QStringLiteral("ST-Current & Recent")};
        for (int r = 0; r < table.Rows(); ++r)
            keys.append(QStringLiteral("ST-") + table.TextMatrix(r, 1));
        int firstKey = 1;
        long long total = 0;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const int count = sizes.at(std::min(static_cast<size_t>(i), sizes.size() - 1));
            Grid grid;
            fillBenchFolder(grid, count, firstKey, 20050305u + static_cast<unsigned>(i));
            files.append(folderfilepath(keys[i]));
            grid.SaveGrid(files.last());
            firstKey += count;
            total += count;
        }
        std::printf("seller: %lld records in %lld folders\n", total, static_cast<long long>(keys.size()));
    }
};

// The program's state as a new start finds it, before a main window is made.
inline void freshProgram()
{
    resetGlobals();
    resetSettings();
    resetRecordGrids();
    resetHooks();
    resetWindowState();
    resetCommandTable();
    resetStatusTable();
    resetRefreshBook();
}

// The dialog host of a run without a person: every box answered as `answer` says, and the last
// one kept ("title: text"), so that a run that stops can say why.
class TellingDialogHost final : public DialogHost
{
public:
    explicit TellingDialogHost(std::function<MsgResult(MsgButtons)> answer = &msgBackOutAnswer)
        : m_inner(std::move(answer))
    {
    }
    explicit TellingDialogHost(std::function<MsgResult(const QString& title, MsgButtons)> answer)
        : m_inner(std::move(answer))
    {
    }
    MsgResult message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon, int defaultButton) override
    {
        m_last = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
        return m_inner.message(text, title, buttons, icon, defaultButton);
    }
    std::optional<QString> input(const QString& p, const QString& t, const QString& d) override { return m_inner.input(p, t, d); }
    QString openFileName(const QString& t, const QString& d, const QString& f) override { return m_inner.openFileName(t, d, f); }
    QString saveFileName(const QString& t, const QString& s, const QString& f) override { return m_inner.saveFileName(t, s, f); }
    QString folderName(const QString& t, const QString& d) override { return m_inner.folderName(t, d); }
    std::optional<QColor> color(const QColor& c, const QString& t) override { return m_inner.color(c, t); }
    std::optional<QFont> font(const QFont& f, const QString& t) override { return m_inner.font(f, t); }
    int exec(QDialog& dialog) override { return m_inner.exec(dialog); }
    // The last box it answered, or empty.
    const QString& lastMessage() const { return m_last; }

private:
    UnattendedDialogHost m_inner;
    QString m_last;
};

// Called once the benchmarks have run, while the application still lives: prints a program's
// ratios from the kept times, and stops what must end before the application does.
using AfterRuns = std::function<void(const RecordingReporter&)>;

// Takes "--records=N" off the command line into kRecords, before Google Benchmark reads the rest.
inline void takeRecordCount(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--records="))
            kRecords = std::max(1, arg.mid(10).toInt());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

// The machine's limits every goal is measured against, in the same run as what is measured.
// Reading a file as any reader must: 1 MB at a time into one buffer, every byte looked at once.
inline std::size_t chunkedRead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    static QByteArray buffer(1 << 20, Qt::Uninitialized);
    std::size_t sum = 0;
    for (qint64 n; (n = file.read(buffer.data(), buffer.size())) > 0;) {
        for (qint64 i = 0; i < n; i += 64)
            sum += static_cast<unsigned char>(buffer[i]);
    }
    benchmark::DoNotOptimize(sum);
    return sum;
}

// Putting bytes on the disk so that they survive a power cut: written 1 MB at a time, then one wait
// for the disk (fdatasync), as any save that must last pays.
inline void syncedStreamingWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return;
    for (qsizetype at = 0; at < bytes.size(); at += 1 << 20)
        file.write(bytes.constData() + at, std::min<qsizetype>(1 << 20, bytes.size() - at));
    ::fdatasync(file.handle());
}

// A folder file read into a grid and written back whole, as a switch away from a changed folder
// saves it (saveTableFile syncs): the floor of a command that loads and saves one folder.
inline void loadAndSaveFolderFile(const QString& file, const QString& out)
{
    Grid grid;
    grid.LoadGrid(file);
    saveTableFile(out, grid);
}

// The median of the values; -1 (no figure) for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The calling thread's processor time, in milliseconds.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The wall-clock time since `start`, in milliseconds.
inline double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One line per goal, the form scripts/bench collects: what was measured against what, the ratio
// and the goal. A ratio that could not be measured (-1) is not met.
// `goal` names the goal: a number of the speed goals, or a word for a command's own goal.
inline bool goalLine(const char* goal, const char* what, double ratio, double limit)
{
    const bool met = ratio > 0 && ratio <= limit;
    std::printf("goal %s | %d records | %s | %.2fx | <= %.2fx | %s\n", goal, kRecords, what, ratio, limit,
                met ? "met" : "NOT met");
    std::fflush(stdout);
    return met;
}

// The process's resident memory now, and its peak since the last resetPeakRss (which makes the
// peak what is resident at that moment), from /proc.
inline long long rssBytes()
{
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

inline long long peakRssBytes()
{
    long long kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1)
                break;
        }
        std::fclose(f);
    }
    return kb * 1024;
}

inline void resetPeakRss()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

inline bool goalLine(int goal, const char* what, double ratio, double limit)
{
    return goalLine(std::to_string(goal).c_str(), what, ratio, limit);
}

// A benchmark that failed, the form scripts/bench collects: "failed | <what> | <why>", on stdout.
inline void failedLine(const std::string& what, const std::string& why)
{
    std::string oneLine = why;
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    std::printf("failed | %s | %s\n", what.c_str(), oneLine.c_str());
    std::fflush(stdout);
}

// Runs the benchmarks the command line names. Without `afterRuns` the figures are printed as
// Google Benchmark prints them by default (its --benchmark_format applies). A run that stopped with
// an error, or an exception out of one, is printed as a failed line and the program ends with 1
// (after the goal lines of the runs that did not fail).
inline int runBenchmarks(int& argc, char** argv, const AfterRuns& afterRuns)
{
    takeRecordCount(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    try {
        if (afterRuns)
            benchmark::RunSpecifiedBenchmarks(&reporter);
        else
            benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        failedLine("a benchmark", std::string("it threw: ") + e.what());
        return 1;
    }
    if (afterRuns)
        afterRuns(reporter);
    for (const auto& [name, why] : reporter.failures())
        failedLine(name, why);
    benchmark::Shutdown();
    return reporter.failures().empty() ? 0 : 1;
}

// main() of a benchmark without the main window: an offscreen application around the runs.
inline int runWithoutWindow(int argc, char** argv, const AfterRuns& afterRuns = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, afterRuns);
}

// main() of a benchmark of the main window: the application started as the program starts it, with
// its settings and data in a folder of this run's own, and every box answered with its back-out
// answer (the benchmark has no one to click).
// `host` answers the boxes instead (a run that must say yes to what it measures).
inline int runWithMainWindow(int argc, char** argv, DialogHost* host, const AfterRuns& afterRuns = {})
{
    // The browser engine refuses to start as root with its sandbox on; the benchmarks run as root
    // and as a normal user alike.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    auto app = startApplication(argc, argv);
    installDialogHost(host);
    const int result = runBenchmarks(argc, argv, afterRuns);
    installDialogHost(nullptr);
    return result;
}

inline int runWithMainWindow(int argc, char** argv, const AfterRuns& afterRuns = {})
{
    UnattendedDialogHost quiet(&msgBackOutAnswer);
    return runWithMainWindow(argc, argv, &quiet, afterRuns);
}

} // namespace bm::bench
