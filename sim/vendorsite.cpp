/*
 * Answers requests for the simulated vendor's web site: data files for download, the pages that
 * list them, tips, help and support. addVendorSite registers the routes, starting with the file
 * routes of addListingFiles, and the lambdas build their replies when a request comes in. Content
 * comes from fixtures or from the world, catalog and sites that the call carries. The
 * item-specifics list page and the routes that serve those files read the same index, which keeps
 * links and files in step.
 */
#include "sim/catalog.h"
#include "sim/core.h"

#include <httplib.h>

#include <QUrl>

namespace bm::sim {

namespace vendorsite_detail {

// The tip page accepts numbers up to this count and its maxtip row announces it. It may exceed the
// number of texts, which are reused in turn.
const int kTipCount = 120;
const char* const kTips[] = {
    "Type an item number into the address line and press Enter to open the item's page.",
    "Right-click a Status cell to give the status its own colour.",
    "Drag the edge between the folders and the records to make either wider.",
    "Choose the Split view to see the records and the browser at once.",
    "Double-click an item number to open its page in the browser pane.",
};

// The item-specifics files the vendor offers: the site, the name the seller saves one under (a
// piece of a category path, its levels joined by "-") and its fixture.
struct SpecsFile {
    QString site;
    QString name;
    QString fixture;
};

// Reads the index anew at each call, one file per line in three tab-separated cells. Lines
// starting with # or without exactly three cells are skipped, among them the empty one after a
// final line feed. The split is at the line feed alone, so a carriage return would stay in the
// fixture name.
std::vector<SpecsFile> specsFiles()
{
    std::vector<SpecsFile> files;
    const QStringList lines = QString::fromUtf8(fixture(QStringLiteral("vendor/categoryfields/index.tsv"))).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (line.startsWith(QLatin1Char('#')) || cells.size() != 3)
            continue;
        files.push_back({cells[0], cells[1], cells[2]});
    }
    return files;
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The name is percent-encoded because it may hold blanks and ampersands: "Fiction & Literature"
// becomes Fiction%20%26%20Literature. A site other than UK gets the address without a site folder.
QString specsAddress(const SpecsFile& file)
{
    return (file.site == QLatin1String("UK") ? QStringLiteral("/itemspecs/UK/") : QStringLiteral("/itemspecs/"))
           + QString::fromLatin1(QUrl::toPercentEncoding(file.name));
}

QString specsList(const std::vector<SpecsFile>& files, const QString& site)
{
    QString list;
    // Both values go into one arg call, which fills the markers in a single pass. With chained
    // calls, the %2C of an encoded comma could be taken for the marker %2. The list page passes
    // its two lists together for the same reason.
    for (const SpecsFile& file : files) {
        if (file.site == site)
            list += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n").arg(specsAddress(file), escaped(file.name));
    }
    return list;
}

// Compares the captured name exactly with the site's index entries and takes the fixture path from
// the matching entry, so the request's text does not become part of a path. A name listed only for
// the other site gets a 404.
void serveSpecsFile(Call& call, const QString& site)
{
    const QString name = QString::fromStdString(call.req.matches[1]);
    for (const SpecsFile& file : specsFiles()) {
        if (file.site == site && file.name == name) {
            call.text(fixture(QStringLiteral("vendor/categoryfields/") + file.fixture), "application/octet-stream");
            return;
        }
    }
    call.fail(404, QStringLiteral("Not Found"));
}

// The vendor's files behind the poster: the eBay category files of the US and the UK site, and the
// item-specifics files of the categories that have them, each with the page that offers them.
void addListingFiles(SiteRouter& router)
{
    // The lambda copies just the pointer, which stays good after the loop because string literals
    // last as long as the program.
    for (const char* file : {"/ebaycats.dat", "/ebaycats_UK.dat"}) {
        router.add({.path = QString::fromLatin1(file), .sample = QString::fromLatin1(file), .render = [file](Call& call) {
                        call.text(fixture(QStringLiteral("vendor") + QString::fromLatin1(file)), "application/octet-stream");
                    }});
    }
    router.add({.path = QStringLiteral("/downloadebaycats.htm"), .sample = QStringLiteral("/downloadebaycats.htm"),
                .render = [](Call& call) {
                    call.html(QStringLiteral(
                        "<html><head><title>Download eBay Categories</title></head><body>\n"
                        "<h2>eBay Category Data</h2>\n"
                        "<p>Close the poster window, then save the file of your eBay site into the folder "
                        "Post/Config of Brindlemark's application folder, under the name given.</p>\n"
                        "<ul><li><a href=\"/ebaycats.dat\">ebaycats.dat</a> (eBay US)</li>\n"
                        "<li><a href=\"/ebaycats_UK.dat\">ebaycats_UK.dat</a> (eBay UK)</li></ul>\n"
                        "</body></html>\n"));
                }});
    router.add({.path = QStringLiteral("/itemspecs.htm"), .sample = QStringLiteral("/itemspecs.htm"), .render = [](Call& call) {
                    const std::vector<SpecsFile> files = specsFiles();
                    call.html(QStringLiteral("<html><head><title>Item Specifics</title></head><body>\n"
                                             "<h2>Item Specifics Files</h2>\n"
                                             "<p>Save the files of the categories you list in into the folder "
                                             "Post/Item Specifics of Brindlemark's application folder (eBay UK: "
                                             "Post/Item Specifics/UK), under the names given.</p>\n"
                                             "<h3>eBay US</h3>\n<ul>\n%1</ul>\n<h3>eBay UK</h3>\n<ul>\n%2</ul>\n"
                                             "</body></html>\n")
                                  .arg(specsList(files, QStringLiteral("US")), specsList(files, QStringLiteral("UK"))));
                }});
    router.add({.path = QStringLiteral("/itemspecs/UK/([^/]+\\.dat)"),
                .sample = QStringLiteral("/itemspecs/UK/Jewellery%20%26%20Watches-Watches.dat"),
                .render = [](Call& call) { serveSpecsFile(call, QStringLiteral("UK")); }});
    // The pattern excludes slashes, so UK/x.dat cannot match here and stays with the UK route.
    router.add({.path = QStringLiteral("/itemspecs/([^/]+\\.dat)"),
                .sample = QStringLiteral("/itemspecs/Books-Fiction%20%26%20Literature.dat"),
                .render = [](Call& call) { serveSpecsFile(call, QStringLiteral("US")); }});
}

} // namespace vendorsite_detail

// The vendor's site: the stamp and the eBay variables table the program downloads, the page that
// announces the current program version, and the help pages the program opens.
void addVendorSite(SiteRouter& router)
{
    using namespace vendorsite_detail;
    addListingFiles(router);
    router.add({.path = QStringLiteral("/needvars.cfg"), .sample = QStringLiteral("/needvars.cfg"), .render = [](Call& call) {
                    const SimVendor& v = call.world.vendor;
                    call.text(v.needvarsBody.isEmpty() ? v.stamp.toUtf8() + "\r\n" : v.needvarsBody);
                }});
    router.add({.path = QStringLiteral("/ebayvars3.dat"), .sample = QStringLiteral("/ebayvars3.dat"), .render = [](Call& call) {
                    const SimVendor& v = call.world.vendor;
                    // Without a table in the world, one is built from the catalog and the sites at
                    // each request.
                    call.text(v.ebayvars.isEmpty() ? call.catalog.tableBytes(call.sites) : v.ebayvars,
                              "application/octet-stream");
                }});
    router.add({.path = QStringLiteral("/update.htm"), .sample = QStringLiteral("/update.htm"), .render = [](Call& call) {
                    QString page = call.sites.fill(QString::fromUtf8(fixture(QStringLiteral("update.htm"))));
                    call.html(page.replace(QStringLiteral("{VERSION}"), call.world.vendor.version));
                }});
    // The tips of the day, numbered from 1 to the count the table gives.
    router.add({.path = QStringLiteral("/Tips/dyn([0-9]+)\\.htm"),
                .sample = QStringLiteral("/Tips/dyn1.htm"),
                .rows = {VarsRow::value(QStringLiteral("maxtip"), {QString::number(kTipCount)})},
                .render = [](Call& call) {
                    // A number too big for an int makes toInt return 0, which the range check then
                    // refuses.
                    const int n = QString::fromStdString(call.req.matches[1]).toInt();
                    if (n < 1 || n > kTipCount) {
                        call.fail(404, QStringLiteral("Not Found"));
                        return;
                    }
                    // Tip 7 takes index (7 - 1) % 5 = 1, the second text, and tip 120 takes index
                    // 4, the last.
                    call.html(QStringLiteral("<html><head><title>Tip %1</title></head><body>\n<h2>Tip of the Day #%1</h2>\n"
                                             "<p>%2</p>\n</body></html>\n")
                                  .arg(n)
                                  .arg(kTips[(n - 1) % std::size(kTips)]));
                }});
    // The support page.
    router.add({.path = QStringLiteral("/support.asp"), .sample = QStringLiteral("/support.asp"), .render = [](Call& call) {
                    call.html(call.sites.fill(QString::fromUtf8(fixture(QStringLiteral("vendor/support.asp")))));
                }});
    // The vendor's home, help and tip pages, as files under their paths.
    router.add({.path = QStringLiteral("/((?:Help/|Tips/)?[A-Za-z0-9_]+\\.htm)"),
                .sample = QStringLiteral("/Help/Internetsettings.htm"),
                .render = [](Call& call) {
                    // The pattern lets in one optional folder and a plain word, so no further
                    // slash and no dot before .htm can reach the fixture path. It also fits
                    // /update.htm and /Tips/dyn1.htm, which have routes of their own above;
                    // httplib tries handlers in the order they were added.
                    const QString file = QStringLiteral("vendor/") + QString::fromStdString(call.req.matches[1]);
                    if (!hasFixture(file)) {
                        call.fail(404, QStringLiteral("Not Found"));
                        return;
                    }
                    call.html(call.sites.fill(QString::fromUtf8(fixture(file))));
                }});
}

} // namespace bm::sim
