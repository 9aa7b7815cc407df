#include "sim/catalog.h"
#include "sim/core.h"

#include <httplib.h>

namespace bm::sim {

namespace vendorsite_detail {

const int kTipCount = 120;
const char* const kTips[] = {
    "Type an item number into the address line and press Enter to open the item's page.",
    "Right-click a Status cell to give the status its own colour.",
    "Drag the edge between the folders and the records to make either wider.",
    "Choose the Split view to see the records and the browser at once.",
    "Double-click an item number to open its page in the browser pane.",
};

} // namespace vendorsite_detail

// The vendor's site: the stamp and the eBay variables table the program downloads, the page that
// announces the current program version, and the help pages the program opens.
void addVendorSite(SiteRouter& router)
{
    using namespace vendorsite_detail;
    router.add({.path = QStringLiteral("/needvars.cfg"), .sample = QStringLiteral("/needvars.cfg"), .render = [](Call& call) {
                    const SimVendor& v = call.world.vendor;
                    call.text(v.needvarsBody.isEmpty() ? v.stamp.toUtf8() + "\r\n" : v.needvarsBody);
                }});
    router.add({.path = QStringLiteral("/ebayvars3.dat"), .sample = QStringLiteral("/ebayvars3.dat"), .render = [](Call& call) {
                    const SimVendor& v = call.world.vendor;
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
                    const int n = QString::fromStdString(call.req.matches[1]).toInt();
                    if (n < 1 || n > kTipCount) {
                        call.fail(404, QStringLiteral("Not Found"));
                        return;
                    }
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
                    const QString file = QStringLiteral("vendor/") + QString::fromStdString(call.req.matches[1]);
                    if (!hasFixture(file)) {
                        call.fail(404, QStringLiteral("Not Found"));
                        return;
                    }
                    call.html(call.sites.fill(QString::fromUtf8(fixture(file))));
                }});
}

} // namespace bm::sim
