#include "sim/catalog.h"
#include "sim/core.h"

#include <httplib.h>

namespace bm::sim {

// The vendor's site: the stamp and the eBay variables table the program downloads, the page that
// announces the current program version, and the help pages the program opens.
void addVendorSite(SiteRouter& router)
{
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
    // The vendor's help and tip pages, as files under their paths.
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
