#pragma once

// The set-up every benchmark program shares: the program's folder, the folder files put back before
// each run that changes them, and the application and reporter around the runs. The records come
// from benchdata.h.

#include "benchdata.h"

#include "app/appstart.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/refreshbook.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <initializer_list>

namespace bm::bench {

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

// Called once the benchmarks have run, while the application still lives: prints a program's
// ratios from the kept times, and stops what must end before the application does.
using AfterRuns = std::function<void(const RecordingReporter&)>;

// Runs the benchmarks the command line names. Without `afterRuns` the figures are printed as
// Google Benchmark prints them by default (its --benchmark_format applies).
inline int runBenchmarks(int& argc, char** argv, const AfterRuns& afterRuns)
{
    benchmark::Initialize(&argc, argv);
    if (afterRuns) {
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        afterRuns(reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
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
inline int runWithMainWindow(int argc, char** argv, const AfterRuns& afterRuns = {})
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    auto app = startApplication(argc, argv);
    UnattendedDialogHost quiet(&msgBackOutAnswer);
    installDialogHost(&quiet);
    const int result = runBenchmarks(argc, argv, afterRuns);
    installDialogHost(nullptr);
    return result;
}

} // namespace bm::bench
