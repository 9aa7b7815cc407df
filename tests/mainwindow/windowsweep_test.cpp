#include "mainwindow/windowsweep.h"

namespace bm::windowsweep_test {
namespace {

// The forms the sweep has no walk to yet: each opens from inside another window, most once the data it
// works on is there (a queued print job, downloaded payments, a posting with pictures, a category file).
const QStringList kNoWalkYet;

// The cut check on a small window: each control short of its text by less than a check box's
// indicator is told, and a control that holds its text is not.
TEST(WindowCuts, AControlShortOfItsTextIsToldAndOneThatHoldsItIsNot)
{
    QDialog window;
    window.resize(600, 400);
    const auto place = [&window](QWidget* control, int y, int shortBy, int height = 0) {
        control->setParent(&window);
        control->setObjectName(QStringLiteral("at%1").arg(y));
        control->setGeometry(10, y, control->sizeHint().width() - shortBy, height ? height : control->sizeHint().height());
    };
    const QString text = QStringLiteral("Print the packing slip with each invoice");
    auto* label = new QLabel(text);
    auto* box = new QCheckBox(text);
    auto* radio = new QRadioButton(text);
    auto* wrapped = new QLabel(text + QLatin1Char(' ') + text + QLatin1Char(' ') + text);
    wrapped->setWordWrap(true);
    place(label, 10, 6);
    place(box, 50, 6);
    place(radio, 90, 6);
    wrapped->setParent(&window);
    wrapped->setObjectName(QStringLiteral("at130"));
    wrapped->setGeometry(10, 130, label->sizeHint().width(), wrapped->fontMetrics().lineSpacing() + 2);
    // A box in a panel that ends before the box does (the panel cuts it though the window holds it).
    auto* panel = new QGroupBox(QStringLiteral("E-mail"), &window);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setGeometry(10, 250, 200, 60);
    auto* email = new QLineEdit(panel);
    email->setObjectName(QStringLiteral("at250"));
    email->setGeometry(10, 25, 200, email->sizeHint().height());
    const QStringList cuts = cutsOf(window);
    for (const char* control : {"at10 cuts", "at50 cuts", "at90 cuts", "at130 cuts", "at250 reaches past the edge of panel"})
        EXPECT_TRUE(cuts.filter(QLatin1String(control)).size() == 1) << control << ": " << cuts.join(u'\n').toStdString();
    // Given their room, the same controls are whole.
    for (QWidget* control : {static_cast<QWidget*>(label), static_cast<QWidget*>(box), static_cast<QWidget*>(radio)})
        control->resize(control->sizeHint());
    wrapped->resize(wrapped->width(), wrapped->heightForWidth(wrapped->width()));
    email->resize(180, email->height());
    EXPECT_EQ(cutsOf(window), QStringList());
}

// A control past the window's edge is cut; an empty one (a grid with no cells yet) shows nothing to cut.
TEST(WindowSweepCuts, AControlPastTheEdgeIsCutAnEmptyOneIsNot)
{
    QWidget window;
    window.resize(200, 100);
    auto* empty = new QLabel(&window);
    empty->setObjectName(u"empty"_s);
    empty->setGeometry(0, 0, 0, 0);
    auto* inside = new QLabel(&window);
    inside->setObjectName(u"inside"_s);
    inside->setGeometry(10, 10, 50, 20);
    EXPECT_TRUE(cutsOf(window).isEmpty()) << cutsOf(window).join(u", "_s).toStdString();
    auto* past = new QLabel(&window);
    past->setObjectName(u"past"_s);
    past->setGeometry(180, 10, 50, 20);
    EXPECT_EQ(cutsOf(window), QStringList{u"past reaches past the window's edge"_s});
}

// Every window the program has, opened from where a seller opens it, read off the screen one second
// after it maps: painted, wholly on the screen, nothing in it cut.
TEST_F(WindowSweep, EveryWindowPaintsAndFitsOnTheScreen)
{
    ASSERT_TRUE(twoSalesOfTwoBuyers());
    fromgrid().setSelectedRows({1, 2});
    // The main window first, as the program starts: painted, wholly on the screen, nothing in it cut.
    // (A bound for a loaded machine, not a measure.)
    EXPECT_TRUE(test::waitFor([&] { return shownShare(*window) >= kPainted; }, 60000)) << "the main window stays black";
    EXPECT_EQ(cutsOf(*window), QStringList());
    std::vector<Walk> walks = {
        menu("setupuserid"), menu("setupprinter"), menu("internetaccess"), menu("ebayrefresh"), menu("setupftp"),
        menu("enteraddress"), menu("setupinvoice"), menu("defaultcharges"), menu("emailprefs"), menu("paypalsetup"),
        menu("configloi"), menu("statfolderorder"), menu("editstatus"), menu("editformltr"), menu("calcsh"),
        // A field added to the custom layout, then saved: the question whether to save it.
        then(menu("definecsv"), {clickIn("customcsvform", "List1", firstItem), clickIn("customcsvform", "Command1"),
                                 clickIn("customcsvform", "Command3")}),
        menu("ebayfees"),
        // The PayPal history's file asked for.
        then(menu("paypalfees"), {toolIn("paypalform", "Load")}), menu("salesreport"), menu("anal"), menu("showsummary"),
        menu("htmlreport"), menu("csl"),
        // The blocked bidders' questions, each asked over their window.
        then(menu("addtoblocked"), {toolIn("blockedbidderform", "Refresh")}),
        then(menu("addtoblocked"), {toolIn("blockedbidderform", "Submit")}),
        then(menu("addtoblocked"), {toolIn("blockedbidderform", "Add")}), menu("netset"), menu("archivedata"), menu("aboutbrind"),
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
    const QStringList others = groupAForms() + groupBForms() + groupCForms() + groupGForms();
    const QStringList unopened = unreadForms(
        sweeper.forms, [&](const QString& form) { return !others.contains(form); },
        kNoWalkYet);
    EXPECT_TRUE(unopened.isEmpty()) << "not read off the screen: " << unopened.join(QStringLiteral(", ")).toStdString();
    // The boxes the walks ask for, read too: a walk that stops reaching its box fails here.
    for (const char* box : {"Insufficient Criteria", "Confirm Save CSV Layout", "Confirm Retrieve Blocked List",
                            "Confirm Update Blocked Bidder List", "Open"})
        EXPECT_TRUE(sweeper.forms.contains(u'"' + QString::fromUtf8(box) + u'"')) << box << " not read off the screen";
    QStringList read(sweeper.forms.cbegin(), sweeper.forms.cend());
    read.sort();
    qInfo() << "windows read:" << sweeper.windowsRead << "forms:" << read;
}

} // namespace
} // namespace bm::windowsweep_test
