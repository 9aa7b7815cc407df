#include "mainwindow/windowsweep.h"

namespace bm::windowsweep_test {

// The buyers' windows (feedback, letters, offers, card data), the small boxes the invoice, the fee
// windows and the report tool ask with, the status summary, the inventory's windows and the grid's
// column alignment.
QStringList groupAForms()
{
    return {u"ccform"_s, u"ebayemailform"_s, u"feedbackform"_s, u"feedbackselectorform"_s, u"mailsendform"_s,
            u"secondchanceform"_s, u"calendarform"_s, u"questionform"_s, u"biginputform"_s, u"tableform"_s,
            u"ebayfeesperiodform"_s, u"reportperiodform"_s, u"statusfolderselectform"_s, u"summaryform"_s,
            u"inventoryeditform"_s, u"inventorysaleform"_s, u"inventorysearchform"_s, u"restockform"_s,
            u"shiprulesform"_s, u"taxrateform"_s, u"inventoryreportform"_s, u"reportsearchform"_s,
            u"alignmentform"_s};
}

namespace {

// Those of the group the sweep has no walk to yet.
const QStringList kGroupANoWalkYet = {
    u"ebayemailform"_s, u"feedbackform"_s, u"mailsendform"_s, u"questionform"_s, u"biginputform"_s,
    u"tableform"_s, u"statusfolderselectform"_s, u"inventoryeditform"_s, u"inventorysaleform"_s,
    u"inventorysearchform"_s, u"restockform"_s, u"shiprulesform"_s, u"taxrateform"_s, u"inventoryreportform"_s,
    u"reportsearchform"_s, u"alignmentform"_s,
};

// The answer of that button in the message box of that title on top.
Act answerBox(const char* title, QMessageBox::StandardButton which)
{
    return [title = QString::fromUtf8(title), which](mainform&) {
        auto* box = qobject_cast<QMessageBox*>(topWindow(QLatin1Char('"') + title + QLatin1Char('"')));
        QAbstractButton* button = box ? box->button(which) : nullptr;
        if (!button)
            return false;
        clickOn(*button);
        return true;
    };
}

TEST_F(WindowSweep, BuyersFeesReportsAndInventoryWindowsPaintAndFit)
{
    ASSERT_TRUE(twoSalesOfTwoBuyers());
    fromgrid().setSelectedRows({1, 2});
    std::vector<Walk> walks = {
        then(menu("showsummary"), {answerBox("Confirm Summary Report", QMessageBox::Yes)}),
        then(menu("ebayfees"), {toolIn("ebayfeesform", "Download")}),
        then(menu("ebayfees"), {toolIn("ebayfeesform", "Report")}),
        select(menu("bidhist")),
        select(menu("leavefeed")),
        then(select(button("Invoice")), {clickIn("invoiceform", "Label12")}),
        then(key("F9"), {clickIn("reportform", "Label2")}),
    };
    Sweeper sweeper(*window, std::move(walks));
    EXPECT_TRUE(test::waitFor([&] { return sweeper.done(); }, 800000));
    EXPECT_TRUE(sweeper.failures.isEmpty()) << sweeper.failures.join(QStringLiteral("\n")).toStdString();
    const QStringList ours = groupAForms();
    const QStringList unopened =
        unreadForms(sweeper.forms, [&](const QString& form) { return ours.contains(form); }, kGroupANoWalkYet);
    EXPECT_TRUE(unopened.isEmpty()) << "not read off the screen: " << unopened.join(QStringLiteral(", ")).toStdString();
    qInfo() << "windows read:" << sweeper.windowsRead << "forms:" << sweeper.forms.size() << sweeper.forms.values();
}

} // namespace
} // namespace bm::windowsweep_test
