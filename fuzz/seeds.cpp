// Writes the first inputs of every fuzz target, each made by the program's own writers, into
// <folder>/<target>/: `fuzz_seeds <folder>`. CI makes them fresh before each fuzzing run, so the
// seeds always have the layout the program writes today.

#include "fuzzsupport.h"

#include "core/configfile.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "core/shippers.h"
#include "core/statustable.h"
#include "listing/posterprefs.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "platform/grid.h"
#include "platform/recordfile.h"
#include "platform/tablefile.h"
#include "sim/server.h"
#include "web/netform.h"

#include <QDirIterator>

#include <cstdio>

namespace {

QString g_out;

void seed(const char* target, const QString& name, const QByteArray& bytes)
{
    const QString folder = g_out + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray savedTable(const bm::Grid& grid)
{
    const QString path = bm::g().apppath + QStringLiteral("/Data/seed.dat");
    grid.SaveGrid(path);
    return fileBytes(path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    bm::fuzz::setUp(&argc, &argv);
    g_out = QString::fromLocal8Bit(argv[1]);

    // Table files: a folder of records with awkward text, the default status table, an empty folder.
    bm::Grid folder;
    folder.setCols(static_cast<int>(bm::SaleRecordKeys().size()));
    folder.AddItem(bm::SaleRecordKeys());
    folder.setRows(1);
    for (const QStringList& record : {QStringList{QStringLiteral("4500123456"), QStringLiteral("Vintage\tclock\r\nline two")},
                                      QStringList{QStringLiteral("4500123457"), QStringLiteral("back\\slash \u00e9\u20ac")}}) {
        QStringList cells = record;
        while (cells.size() < folder.Cols())
            cells.append(QString::number(cells.size()));
        folder.AddItem(cells);
    }
    folder.setCellChecked(1, 0, bm::CellCheck::Checked);
    seed("tablefile", QStringLiteral("folder.dat"), savedTable(folder));
    bm::Grid statusTable;
    statusTable.setCols(static_cast<int>(bm::defaultStatusTableRows().front().size()));
    for (const QStringList& row : bm::defaultStatusTableRows())
        statusTable.AddItem(row);
    seed("tablefile", QStringLiteral("brind.cfg"), savedTable(statusTable));
    bm::Grid empty;
    empty.setCols(3);
    seed("tablefile", QStringLiteral("empty.dat"), savedTable(empty));

    // The eBay variables table as the simulator serves it (its pages' rows and the pending ones).
    const QByteArray ebayvars = bm::sim::Server().ebayvarsBytes();
    if (bm::parseTable(ebayvars).rows < 2) {
        std::fprintf(stderr, "the simulator's eBay variables table is empty\n");
        return 1;
    }
    seed("ebayvars", QStringLiteral("ebayvars3.dat"), ebayvars);
    seed("tablefile", QStringLiteral("ebayvars3.dat"), ebayvars);

    // Record files: the first byte is the record length.
    const QString recordPath = bm::g().apppath + QStringLiteral("/Data/seed.rec");
    bm::RecordFile records(recordPath, 40);
    QByteArray record(40, ' ');
    bm::writeTextField(record, 0, 20, QStringLiteral("buyer_\u00e9\u20ac"));
    bm::writeInt32Field(record, 20, 123456);
    bm::writeInt16Field(record, 24, -7);
    records.put(1, record);
    records.put(2, record);
    seed("recordfile", QStringLiteral("buyers.rec"), QByteArray(1, char(39)) + fileBytes(recordPath));

    // Settings files: the first byte chooses the file.
    bm::resetSettings();
    seed("settingsfiles", QStringLiteral("config.cfg"), QByteArray(1, '\0') + bm::configfilebytes());
    seed("settingsfiles", QStringLiteral("Screen.cfg"),
         QByteArray(1, '\1') + bm::screencfgbytes(bm::defaultwindowgeometry(QSize(19200, 14400))));
    seed("settingsfiles", QStringLiteral("_listofitems.cfg"),
         QByteArray(1, '\2') + bm::listofitemscfgbytes(QStringLiteral("<QTY> <ITEMNUMBER> <DESCRIPTION>"), 45));
    bm::createdefaultshippers();
    seed("settingsfiles", QStringLiteral("Shippers.cfg"), QByteArray(1, '\3') + fileBytes(bm::shippersfilepath()));

    // Page text: the simulator's pages as the program dumps them into \Troubleshooting.
    QDirIterator pages(QStringLiteral(BM_SOURCE_DIR "/sim/fixtures"), {QStringLiteral("*.htm")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (pages.hasNext()) {
        const QString page = pages.next();
        const QString name = QFileInfo(page).fileName();
        bm::TroubleshootingDump(name, QString::fromUtf8(fileBytes(page)));
        seed("pagetext", name, fileBytes(bm::troubleshootingPath(name)) + QByteArray("\0Item number:\0<\0>", 17));
    }
    // The listing editor's files: the first byte chooses the reader. A listing saved by the
    // program, one of an earlier layout (old labels, fewer rows), the vendor's category and
    // item-specifics files as the simulator serves them, post.cfg and the hidden rows.
    bm::Grid listing;
    bm::initpostgrid(listing);
    listing.setTextMatrix(0, 1, QStringLiteral("Blue Vase é"));
    listing.setTextMatrix(1, 1, QStringLiteral("<b>Two</b>\r\nlines\twith a tab"));
    listing.setTextMatrix(19, 2, QStringLiteral("&attr3801_10=38011&attr_t3801_30=A%26B"));
    listing.setCellChecked(26, 1, bm::CellCheck::Checked);
    listing.setCellChecked(58, 1, bm::CellCheck::Unchecked);
    const QString listingPath = bm::g().apppath + QStringLiteral("/Post/Data/seed__0.dat");
    bm::savepostfile(listing, listingPath);
    seed("listingfiles", QStringLiteral("listing.dat"), QByteArray(1, '\0') + fileBytes(listingPath));
    listing.setRows(70);
    listing.setTextMatrix(52, 0, QStringLiteral("Buyer Pays Shipping"));
    listing.setTextMatrix(65, 0, QStringLiteral("Other"));
    bm::savepostfile(listing, listingPath);
    seed("listingfiles", QStringLiteral("older.dat"), QByteArray(1, '\0') + fileBytes(listingPath));
    seed("listingfiles", QStringLiteral("ebaycats.dat"),
         QByteArray(1, '\1') + fileBytes(QStringLiteral(BM_SOURCE_DIR "/sim/fixtures/vendor/ebaycats_UK.dat")));
    seed("listingfiles", QStringLiteral("itemspecs.dat"),
         QByteArray(1, '\2') + fileBytes(QStringLiteral(BM_SOURCE_DIR "/sim/fixtures/vendor/itemspecs/us-02.dat")));
    seed("listingfiles", QStringLiteral("post.cfg"),
         QByteArray(1, '\3')
             + bm::posterprefsbytes(true, false, {bm::Twips(300), bm::Twips(200), bm::Twips(9000), bm::Twips(8000)}));
    seed("listingfiles", QStringLiteral("hiderows.cfg"), QByteArray(1, '\4') + "PIC URL\r\nregion\r\n\r\nTitle\r\n");
    return 0;
}
