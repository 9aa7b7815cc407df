// Saves two versions of a file in turn until it is killed (or, left alone, for a few thousand
// saves): `bm_savechild <path> <table|bytes>`. "table" saves through the table-file writer, "bytes"
// through writeFileAtomically. Prints "ready" once its first save is done. The crash-safety test
// runs it and kills it at random moments.

#include "crashcontent.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const bool table = std::strcmp(argv[2], "table") == 0;
    bm::Grid grids[2];
    QByteArray bytes[2];
    for (int v = 0; v < 2; ++v) {
        bm::test::fillCrashGrid(grids[v], v);
        bytes[v] = bm::serializeTable(grids[v]);
    }
    for (int i = 0; i < 5000; ++i) {
        const int v = (i + 1) % 2;
        if (table)
            grids[v].SaveGrid(path);
        else
            bm::writeFileAtomically(path, bytes[v]);
        if (i == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
    return 0;
}
