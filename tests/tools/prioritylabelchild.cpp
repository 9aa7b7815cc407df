// The postal labels of a list of invoices, one after the other as the seller makes them from the
// invoice window, so that a test can kill it at any moment: `bm_prioritylabelchild <application folder>
// <postal site>`. The jobs are <application folder>/labeljobs.txt, "invoice<TAB>address" a line, the
// address's lines joined by "|"; each number made lands in <application folder>/Data/labelrecords.txt
// ("invoice<TAB>number" a line, written whole after each label), as the invoice's save would put
// it. A job with a number there is done. Every question is answered No. Prints "done" at the end.

#include "core/globals.h"
#include "core/settings.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "print/uspslabel.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/siteaddresses.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>

#include <cstdio>

namespace prioritylabelchild_detail {

QMap<QString, QString> readrecords(const QString& path)
{
    QMap<QString, QString> records;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> cells = line.trimmed().split('\t');
            if (cells.size() == 2)
                records.insert(QString::fromUtf8(cells[0]), QString::fromUtf8(cells[1]));
        }
    }
    return records;
}

} // namespace prioritylabelchild_detail

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    bm::UnattendedDialogHost quiet([](bm::MsgButtons buttons) {
        return buttons == bm::MsgButtons::OkOnly ? bm::MsgResult::Ok : bm::MsgResult::No;
    });
    bm::installDialogHost(&quiet);
    bm::setUrlOpener([](const QUrl&) { return true; });
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bm::g().apppath = folder;
    bm::setPostalSiteForTests(QString::fromLocal8Bit(argv[2]));
    bm::g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St\r\nAnytown, CA 90210");
    bm::settings().inettimeout = 10;
    bm::applyinetsettings();
    bm::loadebayvars();

    const QString recordsPath = folder + QStringLiteral("/Data/labelrecords.txt");
    QMap<QString, QString> records = prioritylabelchild_detail::readrecords(recordsPath);
    QFile jobs(folder + QStringLiteral("/labeljobs.txt"));
    if (!jobs.open(QIODevice::ReadOnly))
        return 3;
    for (const QByteArray& line : jobs.readAll().split('\n')) {
        const QList<QByteArray> cells = line.trimmed().split('\t');
        if (cells.size() != 2)
            continue;
        const QString invoice = QString::fromUtf8(cells[0]);
        if (!records.value(invoice).isEmpty())
            continue;
        const QString address = QString::fromUtf8(cells[1]).replace(QLatin1Char('|'), QStringLiteral("\r\n"));
        // A label asked for before is not asked for again: the run answers No as the seller away would.
        const bm::PriorityLabelAsker no{[](const QString&, const QString&) { return false; }, [](const QString&) { return false; },
                                        [] { return false; }};
        const QString number = bm::uspsprioritylabel(address, QStringLiteral("1"), invoice, no).number;
        if (number.isEmpty())
            continue;
        records.insert(invoice, number);
        QByteArray bytes;
        for (auto r = records.cbegin(); r != records.cend(); ++r)
            bytes += (r.key() + QLatin1Char('\t') + r.value() + QLatin1Char('\n')).toUtf8();
        bm::writeFileAtomically(recordsPath, bytes);
    }
    std::puts("done");
    return 0;
}
