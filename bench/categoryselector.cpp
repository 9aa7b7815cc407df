// The category selector with a category file of 20,000 entries: reading the file, and its first
// opening (the file read and its tree built), which the seller waits for. Goal: under a second.

#include "benchsetup.h"

#include "core/globals.h"
#include "listing/categoryfile.h"
#include "listing/categoryselector.h"
#include "listing/ui/catselectorform.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kEntries = 20000;

// 20 headers, 20 categories under each, and leaves under those up to 20,000 entries: the depth and
// the spread of the vendor's own file.
struct CategoryFile {
    QTemporaryDir dir;
    QString path;

    CategoryFile()
    {
        bm::bench::useAppFolder(dir.path(), {"Post/Config", "Post/Data"});
        path = bm::categoryfilepath(QString());
        bm::Grid grid;
        grid.setCols(4);
        grid.setRows(0);
        grid.AddItem({"Name", "Parent", "CatNumber", "ParentNumber"});
        const int leavesEach = (kEntries - 20 - 20 * 20) / (20 * 20);
        int number = 1000;
        while (grid.Rows() - 1 < kEntries) {
            for (int h = 0; h < 20 && grid.Rows() - 1 < kEntries; ++h) {
                const QString header = QStringLiteral("Header %1").arg(h);
                grid.AddItem({header, QString(), QString(), QString()});
                for (int c = 0; c < 20 && grid.Rows() - 1 < kEntries; ++c) {
                    const QString category = QStringLiteral("Category %1-%2").arg(h).arg(c);
                    const QString categoryNumber = QString::number(++number);
                    grid.AddItem({category, header + QLatin1Char('|'), categoryNumber, QString()});
                    for (int l = 0; l < leavesEach + 1 && grid.Rows() - 1 < kEntries; ++l)
                        grid.AddItem({QStringLiteral("Leaf %1").arg(l), category + QLatin1Char('|') + categoryNumber,
                                      QString::number(++number), categoryNumber});
                }
            }
        }
        bm::saveTableFile(path, grid);
    }
};

CategoryFile& categoryFile()
{
    static CategoryFile file;
    return file;
}

void BM_read_category_file(benchmark::State& state)
{
    const QString path = categoryFile().path;
    for (auto _ : state) {
        const bm::CategoryTable table = bm::readcategorytable(path);
        if (table.entries.size() != static_cast<size_t>(kEntries))
            state.SkipWithError("the category file did not read whole");
    }
}

void BM_first_opening_of_the_selector(benchmark::State& state)
{
    categoryFile();
    for (auto _ : state) {
        bm::catselectorform& selector = bm::loadcatselectorform();
        if (!selector.setup() || selector.categories().entries.size() != static_cast<size_t>(kEntries)) {
            state.SkipWithError("the selector did not open on the whole file");
            break;
        }
        state.PauseTiming();
        bm::unloadcatselectorform();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_read_category_file)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_first_opening_of_the_selector)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // The goal is the seller's wait, a second, whatever the record count scripts/bench passes: the
    // line takes the form of the other goals, the opening's time against that second.
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        const double readMs = reporter.timeOf("BM_read_category_file");
        const double openMs = reporter.timeOf("BM_first_opening_of_the_selector");
        std::printf("a category file of %d entries: read in %.0f ms, the selector's first opening %.0f ms\n", kEntries,
                    readMs, openMs);
        const double ratio = openMs > 0 ? openMs / 1000.0 : -1.0;
        std::printf(
            "goal selector | %d entries | category selector's first opening / one second | %.2fx | <= 1.00x | %s\n",
            kEntries, ratio, ratio > 0 && ratio <= 1.0 ? "met" : "NOT met");
    });
}
