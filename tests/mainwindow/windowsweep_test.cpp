#include "mainwindow/windowsweep.h"

namespace bm::windowsweep_test {
namespace {

// The forms the sweep has no walk to yet: each opens from inside another window, most once the data it
// works on is there (a queued print job, downloaded payments, a posting with pictures, a category file).
const QStringList kNoWalkYet;

// Every window the program has, opened from where a seller opens it, read off the screen one second
// after it maps: painted, wholly on the screen, nothing in it cut.
TEST_F(WindowSweep, EveryWindowPaintsAndFitsOnTheScreen)
{
    ASSERT_TRUE(twoSalesOfTwoBuyers());
    fromgrid().setSelectedRows({1, 2});
    std::vector<Walk> walks = {
        menu("setupuserid"), menu("setupprinter"), menu("internetaccess"), menu("ebayrefresh"), menu("setupftp"),
        menu("enteraddress"), menu("setupinvoice"), menu("defaultcharges"), menu("emailprefs"), menu("paypalsetup"),
        menu("configloi"), menu("statfolderorder"), menu("editstatus"), menu("editformltr"), menu("calcsh"),
        menu("definecsv"), menu("ebayfees"), menu("paypalfees"), menu("salesreport"), menu("anal"), menu("showsummary"),
        menu("htmlreport"), menu("csl"), menu("addtoblocked"), menu("netset"), menu("archivedata"), menu("aboutbrind"),
        button("Print"), menu("search"),
        // The invoice window's status list and the questions it asks, then its mail settings.
        then(select(button("Invoice")), {clickIn("invoiceform", "Combo3", comboArrow), pickPopup("Payment Received"),
                                 clickIn("inputform", "Command1"), clickIn("inputform", "Command1"),
                                 clickIn("inputform", "Command1"), toolIn("invoiceform", "Send Email")}),
        then(key("F9"), {clickIn("reportform", "Command1")}),
        then(node("Create / Post Auction"), {toolIn("postform", "CreateAuction")}),
        node("Vendors"), node("Poster Preferences"), node("Export-Import Inventory"),
    };
    Sweeper sweeper(*window, std::move(walks));
    EXPECT_TRUE(test::waitFor([&] { return sweeper.done(); }, 800000));
    EXPECT_TRUE(sweeper.failures.isEmpty()) << sweeper.failures.join(QStringLiteral("\n")).toStdString();
    // Every form is read, but those the sweep has no walk to yet (each named with where the seller
    // meets it): a form added without a walk, or a walk that stops reaching its form, fails here.
    const QStringList others = groupAForms() + groupBForms() + groupCForms();
    const QStringList unopened = unreadForms(
        sweeper.forms, [&](const QString& form) { return !others.contains(form); },
        kNoWalkYet);
    EXPECT_TRUE(unopened.isEmpty()) << "not read off the screen: " << unopened.join(QStringLiteral(", ")).toStdString();
    qInfo() << "windows read:" << sweeper.windowsRead << "forms:" << sweeper.forms.size();
}

} // namespace
} // namespace bm::windowsweep_test
