// Writes the first inputs of every fuzz target into <folder>/<target>/: `fuzz_seeds <folder>`. The
// program's files are made by the program's own writers, the sites' pages and the eBay variables
// table by the simulator, as it serves them. CI makes them fresh before each fuzzing run, so the
// seeds always have the layout the program writes and the pages the simulator serves today.

#include "fuzzsupport.h"

#include "core/configfile.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "core/shippers.h"
#include "core/statustable.h"
#include "editors/htmltable.h"
#include "ftp/ftpsettings.h"
#include "invoice/invoicegrid.h"
#include "invoice/invoicescreen.h"
#include "invoice/invoicetotals.h"
#include "listing/categoryselector.h"
#include "listing/posterprefs.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "platform/grid.h"
#include "platform/recordfile.h"
#include "platform/tablefile.h"
#include "platform/ziparchive.h"
#include "sim/server.h"
#include "web/netform.h"

#include <QDirIterator>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <httplib.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz_seeds: %s\n", what.c_str());
    std::exit(1);
}

// The simulator's eBay playing the demo seller, signed in, with the addresses of its own table.
class DemoEbay
{
public:
    DemoEbay()
    {
        if (!m_server.start())
            fail("the simulator does not start: " + m_server.startError().toStdString());
        m_server.loadScenario(QStringLiteral("demo"));
        m_client = std::make_unique<httplib::Client>(m_server.siteUrl(bm::sim::Site::Ebay).toStdString());
        const bm::sim::World w = m_server.state();
        const httplib::Result r = m_client->Post("/signin", httplib::Params{{"userid", w.sellerid.toStdString()},
                                                                           {"pass", w.password.toStdString()},
                                                                           {"ru", "/"}});
        if (!r || r->get_header_value("Set-Cookie").empty())
            fail("the demo seller cannot sign in to the simulator's eBay");
        m_cookie = r->get_header_value("Set-Cookie");
        m_cookie = m_cookie.substr(0, m_cookie.find(';'));
        for (const QStringList& row : bm::sim::Catalog().tableRows(m_server.addresses()))
            m_table.insert(row.value(0), row);
    }

    bm::sim::World state() const { return m_server.state(); }
    // Column `col` of the table's row `key`, its placeholders filled.
    QString address(const char* key, int col, const QHash<QString, QString>& fill) const
    {
        QString text = m_table.value(QLatin1String(key)).value(col);
        for (auto it = fill.begin(); it != fill.end(); ++it)
            text.replace(it.key(), QString::fromLatin1(QUrl::toPercentEncoding(it.value())));
        return text;
    }
    // The page at an address as the site sends it (Windows-1252 bytes).
    QByteArray page(const QString& address) const
    {
        const QUrl url(address);
        const std::string path = url.path(QUrl::FullyEncoded).toStdString() + "?" + url.query(QUrl::FullyEncoded).toStdString();
        // Whatever the status: a page the site answers with an error is a page the readers meet too.
        const httplib::Result r = m_client->Get(path, httplib::Headers{{"Cookie", m_cookie}});
        if (!r)
            fail("the simulator does not answer " + path);
        return QByteArray::fromStdString(r->body);
    }

private:
    bm::sim::Server m_server;
    std::unique_ptr<httplib::Client> m_client;
    std::string m_cookie;
    QHash<QString, QStringList> m_table;
};

// Inputs of fuzz_refreshpages: for each listing of the demo seller a seller list of that one row,
// its item page, its bid history, the checkout page of its first sale and its high bidder's e-mail
// page, each as the simulator serves it, joined by NUL bytes.
void seedRefreshPages()
{
    const DemoEbay ebay;
    const bm::sim::World w = ebay.state();
    static const QRegularExpression itemOfRow(QStringLiteral("item=(\\d+)\">View"));
    for (int listed = 1;; ++listed) {
        const QByteArray list = ebay.page(ebay.address("sellerlist_url_chunks", 1,
                                                       {{QStringLiteral("[USERID]"), w.sellerid},
                                                        {QStringLiteral("[PERIOD]"), QStringLiteral("90")},
                                                        {QStringLiteral("[ROWS]"), QStringLiteral("1")},
                                                        {QStringLiteral("[PAGE]"), QString::number(listed)}}));
        const QRegularExpressionMatch m = itemOfRow.match(QString::fromLatin1(list));
        if (!m.hasMatch())
            break;
        const QString item = m.captured(1);
        QString transid = QStringLiteral("0");
        for (const bm::sim::SimSale& sale : w.sales())
            if (sale.itemnumber == item) {
                transid = sale.transid;
                break;
            }
        const bm::sim::SimItem* listing = w.item(item);
        const QString bidder = listing ? w.view(*listing).highbidder : QString();
        const QHash<QString, QString> fill{{QStringLiteral("[ITEMNUMBER]"), item},
                                           {QStringLiteral("[TRANSID]"), transid},
                                           {QStringLiteral("[USERID]"), bidder}};
        QByteArray input = list;
        for (const QString& address : {ebay.address("pageurl", 1, fill) + item, ebay.address("pageurl", 2, fill),
                                       ebay.address("store_additional_url", 1, fill),
                                       ebay.address("email_private_url", 1, fill)})
            input += '\0' + ebay.page(address);
        seed("refreshpages", QStringLiteral("listing%1-%2.htm").arg(listed, 2, 10, QLatin1Char('0')).arg(item), input);
    }
}

// A libFuzzer dictionary for fuzz_refreshpages: every marker and value the eBay pages' rows of the
// table declare, so that mutations put the readers' markers where a random byte rarely would.
QByteArray refreshPagesDictionary()
{
    QSet<QByteArray> words;
    for (const bm::sim::PageInfo& page : bm::sim::Server().pages()) {
        if (page.site != bm::sim::Site::Ebay)
            continue;
        for (const bm::sim::VarsRow& row : page.rows) {
            if (!row.addresses.empty())
                continue;
            for (int c = 1; c <= 4; ++c)
                if (!row.col(c).isEmpty())
                    words.insert(row.col(c).toLatin1());
        }
    }
    QList<QByteArray> sorted = words.values();
    std::sort(sorted.begin(), sorted.end());
    QByteArray dict;
    for (const QByteArray& word : sorted) {
        dict += '"';
        for (const char c : word) {
            if (c == '"' || c == '\\')
                dict += '\\';
            if (c >= 0x20 && c < 0x7F)
                dict += c;
            else
                dict += "\\x" + QByteArray::number(static_cast<uchar>(c), 16).rightJustified(2, '0');
        }
        dict += "\"\n";
    }
    return dict;
}

// An archive made by libzip directly, with member names the program's own writer refuses.
QByteArray foreignZip(const std::vector<std::pair<QByteArray, QByteArray>>& members)
{
    const QString path = bm::g().apppath + QStringLiteral("/Troubleshooting/foreign-seed.zip");
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
        std::exit(1);
    }
    for (const auto& [name, content] : members) {
        zip_source_t* source = zip_source_buffer(archive, content.constData(), static_cast<zip_uint64_t>(content.size()), 0);
        if (zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            std::fprintf(stderr, "cannot add %s: %s\n", name.constData(), zip_strerror(archive));
            std::exit(1);
        }
    }
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    const QByteArray bytes = fileBytes(path);
    QFile::remove(path);
    return bytes;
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
    seed("settingsfiles", QStringLiteral("Invoice_Screen.cfg"),
         QByteArray(1, '\4') + bm::invoicescreencfgbytes({bm::Twips(8844), bm::Twips(5964)}));
    seed("settingsfiles", QStringLiteral("Invoice_Colwidths.cfg"),
         QByteArray(1, '\5') + bm::invoicecolwidthsbytes({bm::Twips(400), bm::Twips(3150), bm::Twips(1000), bm::Twips(1000)}));
    bm::Grid totals;
    bm::initializetotalsgrid(totals);
    totals.setTextMatrix(bm::shippingrow, 0, QStringLiteral("Postage"));
    seed("settingsfiles", QStringLiteral("Invoice.cfg"), QByteArray(1, '\6') + savedTable(totals));

    // Pasted sale e-mails: the sample notices, each with a label of its own and a buyer's name.
    const std::pair<const char*, const char*> notices[] = {
        {"amazon.txt", "Buyer e-mail:"}, {"bidville.txt", "Price:"}, {"overstock.txt", "Buyer Shipping Address:"},
        {"ebay.txt", "End date:"}};
    for (const auto& [notice, label] : notices)
        seed("saleemails", QString::fromUtf8(notice),
             fileBytes(QStringLiteral(BM_SOURCE_DIR "/docs/sale-emails/") + QString::fromUtf8(notice)) + '\0' + label
                 + QByteArray("\0Pat Doe"));

    // Page text: the simulator's pages as the program dumps them into \Troubleshooting.
    QDirIterator pages(QStringLiteral(BM_SOURCE_DIR "/sim/fixtures"), {QStringLiteral("*.htm")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (pages.hasNext()) {
        const QString page = pages.next();
        const QString name = QFileInfo(page).fileName();
        bm::TroubleshootingDump(name, QString::fromUtf8(fileBytes(page)));
        seed("pagetext", name, fileBytes(bm::troubleshootingPath(name)) + QByteArray("\0Item number:\0<\0>", 17));
    }

    seedRefreshPages();
    QFile dict(g_out + QStringLiteral("/refreshpages.dict"));
    const QByteArray words = refreshPagesDictionary();
    if (!dict.open(QIODevice::WriteOnly) || dict.write(words) != words.size())
        fail("cannot write the dictionary of fuzz_refreshpages");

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
         QByteArray(1, '\2') + fileBytes(QStringLiteral(BM_SOURCE_DIR "/sim/fixtures/vendor/categoryfields/us-02.dat")));
    seed("listingfiles", QStringLiteral("post.cfg"),
         QByteArray(1, '\3')
             + bm::posterprefsbytes(true, false, {bm::Twips(300), bm::Twips(200), bm::Twips(9000), bm::Twips(8000)}));
    seed("listingfiles", QStringLiteral("fragments.txt"),
         QByteArray(1, '\7') + "&ShippingCostsSpecified=1&ShippingMethod1=14&ShippingAndHandling1=4.50"
                                "&IntlShippingMethod1=50005&IntlShippingService1ShipToLocation=COUNTRY_JPN\n3\">Cameras\n1\">Pottery\n");
    seed("listingfiles", QStringLiteral("hiderows.cfg"), QByteArray(1, '\4') + "PIC URL\r\nregion\r\n\r\nTitle\r\n");
    bm::Grid favorites;
    bm::initfavoritesgrid(favorites);
    favorites.AddItem({QStringLiteral("Antiques\\Clocks"), QStringLiteral("13")});
    favorites.AddItem({QStringLiteral("Stamps"), QStringLiteral("260")});
    const QString favoritesPath = bm::g().apppath + QStringLiteral("/Post/Data/ebayfavs.dat");
    bm::saveTableFile(favoritesPath, favorites);
    seed("listingfiles", QStringLiteral("ebayfavs.dat"), QByteArray(1, '\5') + fileBytes(favoritesPath));
    seed("listingfiles", QStringLiteral("CatSelector.cfg"),
         QByteArray(1, '\6')
             + bm::catselectorconfigbytes({bm::Twips(300), bm::Twips(200), bm::Twips(9000), bm::Twips(8000)}));

    // Export files as the program writes them: a listing that compresses, one stored almost as it
    // is, the item table; and one written by libzip itself with names the program never writes.
    bm::ZipArchive exportFile(bm::g().apppath + QStringLiteral("/Post/Export/seed.dat"));
    exportFile.addBytes(QStringLiteral("seed__0.dat"), fileBytes(listingPath));
    exportFile.addBytes(QStringLiteral("Caf\u00e9__7.dat"), QByteArray("\x01\x7f\xff"));
    exportFile.addBytes(QStringLiteral("_invexport.dat"), savedTable(statusTable));
    seed("ziparchive", QStringLiteral("export.dat"), exportFile.bytes());
    seed("ziparchive", QStringLiteral("foreign.zip"),
         foreignZip({{"../escape.dat", "x"}, {"sub/", ""}, {"a\\b.dat", "y"}, {"Same.dat", "1"}, {"SAME.dat", "2"}}));

    // The description tools: the editor tests' page, a table the table editor built and its
    // defaults file as the editor writes them.
    bm::HtmlTable table;
    table.rows[0] = {QStringLiteral("Color"), QStringLiteral("Red < Blue"), QString()};
    table.rows[1] = {QStringLiteral("Size, \"L\""), QStringLiteral("Large"), QStringLiteral("&amp;")};
    table.colour = QStringLiteral("Light Yellow");
    seed("descriptiontools", QStringLiteral("page.html"),
         fileBytes(QStringLiteral(BM_SOURCE_DIR "/tests/editors/data/site/page.html")) + '\0'
             + bm::htmltabletext(table).toUtf8() + '\0' + bm::tablecsvtext(table).toUtf8());

    // The picture host: folder listings in the Unix and the DOS form, and ftp.cfg as the settings
    // window writes it.
    seed("ftpfiles", QStringLiteral("unix.txt"),
         QByteArray(1, '\0') + QByteArray("drwxr-xr-x  2 seller pix     4096 Mar  3 10:15 pics\r\n"
                    "-rw-r--r--  1 seller pix    12345 Dec 24  2025 bmk_1.jpg\r\n"
                    "lrwxrwxrwx  1 seller   7 Jan  1 09:00 latest -> pics\r\n"));
    seed("ftpfiles", QStringLiteral("dos.txt"),
         QByteArray("\2" "03-03-26  10:15AM       <DIR>          pics\r\n"
                    "12-24-2025  11:59PM            12345 my photo.jpg\r\n"));
    bm::FtpSettings ftp;
    ftp.ftphost = QStringLiteral("pics.example.net");
    ftp.ftpusername = QStringLiteral("seller");
    ftp.ftpremotedir = QStringLiteral("lamps");
    ftp.ftpsetupdone = true;
    seed("ftpfiles", QStringLiteral("ftp.cfg"), QByteArray(1, '\1') + bm::ftpconfigbytes(ftp));
    return 0;
}
