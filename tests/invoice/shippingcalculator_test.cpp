/*
 * Drives the shipping calculator dialog with simulated mouse and key events and checks what leaves
 * it: the address asked for, the stored origin ZIP code and the view mode. Each test first queues
 * a handler on a ScriptedDialogHost and then triggers the dialog, by a right click in the
 * invoice's totals grid or by calling showshippingform. The handler works the open dialog and
 * returns its result. A request goes out either through test::openedUrls() or through the main
 * window's navigate hook, depending on where the dialog was opened from.
 */
#include "panelkit.h"

#include "buyers/buyerkit.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicetotals.h"
#include "invoice/ui/shippingform.h"
#include "platform/gridview.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"

#include <QLineEdit>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace bm::shippingcalculator_test {
namespace {

using panelkit::press;
using test::containing;
using test::control;
using test::ScriptedDialogHost;

// The calculator as the seller sees it: shown, active, filled in with the mouse and the keys.
QDialog& shown(QDialog& d)
{
    d.show();
    // The focus checks and typed keys in the tests need a window that is exposed and active, so
    // both are waited for. EXPECT is used because a fatal ASSERT cannot stand in a function that
    // returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    return d;
}

QString queryValue(const QUrl& url, const char* key)
{
    // Full decoding turns "4%20oz" back into "4 oz". A key that is absent gives an empty string,
    // the same as a key without a value.
    return QUrlQuery(url).queryItemValue(QString::fromUtf8(key), QUrl::FullyDecoded);
}

class Calculator : public panelkit::PanelWindow
{
protected:
    void SetUp() override
    {
        PanelWindow::SetUp();
        fillinvoicehooks();
        // The known starting origin: the invoice test expects it in Text1, and the Cancel test
        // expects it to be still stored at the end.
        setSetting(&Settings::originzip, QStringLiteral("10001"));
    }
};

TEST_F(Calculator, FromTheInvoiceItOpensTheSellersBrowserWithTheBuyersZipCode)
{
    // Only the five-digit part of the last line's "62704-1234" is expected in the destination box
    // and in DZ.
    test::keepaddress(QStringLiteral("tinkerbell_42"), QStringLiteral("Tina Bell\r\n12 Elm St\r\nSpringfield IL 62704-1234"));
    invoicekit::putDemoBuyer(items());
    open();
    ScriptedDialogHost host;
    host.expectDialog("shippingform", [](QDialog& dialog) {
        QDialog& d = shown(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Shipping Calculator"));
        EXPECT_EQ(control<QLineEdit>(d, "Text1").text(), QStringLiteral("10001"));
        EXPECT_EQ(control<QComboBox>(d, "Combo2").currentText(), QStringLiteral("62704"));
        auto& pounds = control<QLineEdit>(d, "Text3");
        EXPECT_EQ(pounds.text(), QStringLiteral("1"));
        EXPECT_TRUE(pounds.hasFocus()) << "the weight is what is left to type";
        QTest::keyClick(&pounds, Qt::Key_Tab);
        // Typing goes to whatever Tab focused, not to a named box, so the tab order is tested too:
        // the text has to come out as O, while P keeps the untouched "1".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4 oz"));
        auto& size = control<QComboBox>(d, "Combo1");
        size.setFocus();
        // Two steps down must land on the X Large entry, so this depends on the order of the list
        // and on the entry selected at the start.
        QTest::keyClick(&size, Qt::Key_Down);
        QTest::keyClick(&size, Qt::Key_Down);
        EXPECT_EQ(size.currentText(), QStringLiteral("X Large: >108 & <130 Inch Length + Girth"));
        auto& origin = control<QLineEdit>(d, "Text1");
        // Without the selection the typed digits would join the "10001" already there instead of
        // replacing it.
        origin.selectAll();
        QTest::keyClicks(&origin, QStringLiteral("60601"));
        QTest::mouseClick(&control<QPushButton>(d, "Command1"), Qt::LeftButton);
        return d.result();
    });
    GridView& view = ctl<GridView>("totalsgrid");
    // Item views take mouse events on their viewport, and visualRect gives its position in
    // viewport coordinates.
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, view.visualRect(totals().index(shippingrow, 1)).center());
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(test::openedUrls().size(), 1u) << "the seller's browser, beside the invoice";
    const QUrl opened = test::openedUrls().front();
    EXPECT_EQ(opened.toString(QUrl::RemoveQuery), postalsite() + QStringLiteral("/speed.asp"));
    EXPECT_EQ(queryValue(opened, "MT"), QStringLiteral("7")) << "X Large is sent as 7";
    EXPECT_EQ(queryValue(opened, "P"), QStringLiteral("1"));
    EXPECT_EQ(queryValue(opened, "O"), QStringLiteral("4 oz")) << "sent as typed, encoded";
    // The decoded value cannot show how the blank was written, so the raw query is checked for %20
    // as well.
    EXPECT_TRUE(opened.toString(QUrl::FullyEncoded).contains(QStringLiteral("&O=4%20oz&")));
    EXPECT_EQ(queryValue(opened, "OZ"), QStringLiteral("60601"));
    EXPECT_EQ(queryValue(opened, "DZ"), QStringLiteral("62704"));
    EXPECT_EQ(settings().originzip, QStringLiteral("60601")) << "the origin typed is the seller's ZIP code now";
}

TEST_F(Calculator, FromTheMenuThePaneShowsTheAnswerAndAGridViewBecomesTheBrowser)
{
    QStringList navigated;
    int viewChanges = 0;
    hooks().mainwindow.navigate.fill([&](const QString& address) { navigated.append(address); });
    hooks().mainwindow.setviewmode.fill([&] { ++viewChanges; });
    for (const char* mode : {"GRID", "SPLIT"}) {
        SCOPED_TRACE(mode);
        // Both passes share the recorders that the hooks capture by reference, so they are emptied
        // before each mode.
        navigated.clear();
        viewChanges = 0;
        g().viewmode = QString::fromUtf8(mode);
        ScriptedDialogHost host;
        host.expectDialog("shippingform", [this](QDialog& dialog) {
            QDialog& d = shown(dialog);
            auto& destination = control<QComboBox>(d, "Combo2");
            EXPECT_EQ(destination.currentText(), QString());
            EXPECT_TRUE(destination.hasFocus()) << "no ZIP code handed over: the destination comes first";
            d.hide();
            shown(d);   // activated again: the state names are listed once
            EXPECT_EQ(destination.count(), 7);
            // Picking a state name replaces it with a ZIP code: "Texas" becomes 75501, which is
            // then sent as DZ.
            pick(destination, QStringLiteral("Texas"));
            EXPECT_EQ(destination.currentText(), QStringLiteral("75501"));
            QTest::mouseClick(&control<QPushButton>(d, "Command1"), Qt::LeftButton);
            return d.result();
        });
        showshippingform();   // the main menu's "&Calculate USPS Shipping Charge"
        EXPECT_EQ(host.pending(), 0);
        ASSERT_EQ(navigated.size(), 1);
        EXPECT_EQ(queryValue(QUrl(navigated.front()), "DZ"), QStringLiteral("75501"));
        // The size list was left alone here, so its initial entry is sent as 2, against 7 for X
        // Large.
        EXPECT_EQ(queryValue(QUrl(navigated.front()), "MT"), QStringLiteral("2"));
        const bool grid = QLatin1String(mode) == QLatin1String("GRID");
        EXPECT_EQ(g().viewmode, grid ? QStringLiteral("BROWSER") : QStringLiteral("SPLIT"));
        EXPECT_EQ(viewChanges, grid ? 1 : 0);
        EXPECT_TRUE(test::openedUrls().empty());
    }
}

TEST_F(Calculator, APostalSiteThatIsNotHttpsIsNeverAsked)
{
    setPostalSiteForTests(QStringLiteral("http://postal.example.com"));
    ScriptedDialogHost host;
    host.expectDialog("shippingform", [&host](QDialog& dialog) {
        QDialog& d = shown(dialog);
        // Queued before the click, because the message comes up while that click is being handled
        // and this dialog is still open.
        host.expectMessage("Shipping Calculator", containing(QStringLiteral("is not an https address")), MsgResult::Ok);
        control<QComboBox>(d, "Combo2").setEditText(QStringLiteral("62704"));
        QTest::mouseClick(&control<QPushButton>(d, "Command1"), Qt::LeftButton);
        return d.result();
    });
    showshippingform();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_TRUE(test::openedUrls().empty());
}

TEST_F(Calculator, CancelAsksNothingAndKeepsTheSellersZipCode)
{
    ScriptedDialogHost host;
    host.expectDialog("shippingform", [](QDialog& dialog) {
        QDialog& d = shown(dialog);
        // Differs from the stored 10001, so a Cancel that saved the box would show up in the last
        // check.
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("99999"));
        QTest::mouseClick(&control<QPushButton>(d, "Command2"), Qt::LeftButton);
        return d.result();
    });
    showshippingform();
    EXPECT_TRUE(test::openedUrls().empty());
    EXPECT_EQ(settings().originzip, QStringLiteral("10001"));
}

} // namespace
} // namespace bm::shippingcalculator_test
